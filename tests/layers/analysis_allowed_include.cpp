// Compiled by forbidden_include.cmake in analysis/'s view: a folder analysis/ calls.
#include "display/surface/surface.h"
