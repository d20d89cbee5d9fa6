#pragma once
// pollux lua SCRIPT IN OUT [options]: runs a Lua filter script on a picture.
int runLuaCommand(int argc, char **argv);
