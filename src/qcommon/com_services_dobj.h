#pragma once
// The server's map of model instances by entity number, before model instances are built: no
// entity has one.

struct DObj;

// The server model instance of an entity, or null.
DObj *Com_GetServerDObj(int entnum);
