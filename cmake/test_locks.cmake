# Read by ctest after the discovered tests: tests that bind the online stack's fixed port 3074
# (the peer stack's default and its restart port) take one lock, so parallel runs never meet
# on it.
foreach(test_name IN LISTS vrn_tests_TESTS)
  if(test_name MATCHES "^(bdNetImplTest|bdUPnPTest|bdLobbyEndToEnd|WinNetTest|WinNetEndToEnd|DeveloperLinksEndToEnd|StartupEndToEnd|WorkersEndToEnd|MinidumpCrash)\\.")
    set_tests_properties("${test_name}" PROPERTIES RESOURCE_LOCK online_port_3074)
  endif()
endforeach()
# The end-to-end tests (those that start the built server) wait minutes for what a loaded machine
# brings slowly (tests/support/e2e_wait.h); their time limit leaves room for that. Idle, each
# takes seconds.
foreach(test_name IN LISTS vrn_tests_TESTS)
  if(test_name MATCHES "EndToEnd|^MinidumpCrash\\.|^MinidumpUploadTest\\.")
    set_tests_properties("${test_name}" PROPERTIES TIMEOUT 600)
  endif()
endforeach()
