// `pollux demo`: a painting made stroke by stroke through the engine, written to `path` as PNG.
#pragma once

int runDemo(const char *path);
