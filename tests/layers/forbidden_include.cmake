# The layering holds (cmake/Layers.cmake): compiled in analysis/'s view, as analysis/'s sources are, an
# include of a folder analysis/ calls compiles, and one of a folder it does not call fails with the
# message that names the rule, not "No such file or directory".
#   cmake -DCOMPILER=... -DVIEW=<build>/layers/analysis -DGENERATED=<build>/generated
#         -DPROBES=<this folder> -P forbidden_include.cmake
foreach(probe allowed forbidden)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${VIEW} -I${GENERATED} ${PROBES}/analysis_${probe}_include.cpp
    RESULT_VARIABLE status_${probe}
    OUTPUT_VARIABLE output_${probe}
    ERROR_VARIABLE output_${probe})
endforeach()
if(NOT status_allowed EQUAL 0)
  message(FATAL_ERROR "an include analysis/ may make failed:\n${output_allowed}")
endif()
if(status_forbidden EQUAL 0)
  message(FATAL_ERROR "analysis/ included platform/dos, which it does not call, without an error")
endif()
set(rule "src/analysis may not include platform/dos: not among the folders it calls, see cmake/Layers.cmake")
string(FIND "${output_forbidden}" "${rule}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the forbidden include failed without naming the rule \"${rule}\":\n${output_forbidden}")
endif()
