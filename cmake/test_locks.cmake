# Read by ctest after the discovered tests: tests that bind the online stack's fixed port 3074
# (the peer stack's default and its restart port) take one lock, so parallel runs never meet
# on it.
foreach(test_name IN LISTS vrn_tests_TESTS)
  if(test_name MATCHES "^(bdNetImplTest|bdUPnPTest|bdLobbyEndToEnd|WinNetTest|WinNetEndToEnd|DeveloperLinksEndToEnd|StartupEndToEnd|WorkersEndToEnd|MinidumpCrash)\\.")
    set_tests_properties("${test_name}" PROPERTIES RESOURCE_LOCK online_port_3074)
  endif()
endforeach()
# The zombies match plays three rounds in real time (about 40 s idle): more time than the others
# for a machine at full load.
foreach(test_name IN LISTS vrn_tests_TESTS)
  if(test_name MATCHES "^SampleZombiesEndToEnd\\.")
    set_tests_properties("${test_name}" PROPERTIES TIMEOUT 300)
  endif()
endforeach()
