#pragma once
// Seat arguments of the vehicle methods. A script may pass any number; it is checked against the
// vehicle's positions before any seat record is read, so a bad seat is a script error and never
// reaches the seat accessors' assertions.

// The seat of argument paramIndex, 0 to VEH_MAX_SEATS - 1. Outside them: a script error with the
// method's own text when it has one (error), else the common one; then -1.
int VEH_ScrGetSeatParam(unsigned int paramIndex, const char *error = nullptr);

// The gunner index of argument paramIndex, 0 to count - 1; 0 when the argument is optional and
// not given. Outside them: the script error "Invalid gunner index set in <method>", then -1.
int VEH_ScrGetGunnerParam(unsigned int paramIndex, int count, bool optional, const char *method);
