// Compiled by forbidden_include.cmake in analysis/'s view: a folder analysis/ does not call.
#include "platform/dos/dos_files.h"
