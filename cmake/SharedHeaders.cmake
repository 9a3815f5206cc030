# One precompiled header of the standard library and OpenCV's core, made
# once and read by every library of ours. It is made by a target of its own
# with nothing defined, so that it matches a shared library (which defines
# its _EXPORTS) as well as a static one. A header that no longer matches a
# reader's options is an error (CMake asks for -Winvalid-pch, and warnings
# are errors), not a silent slow build; every reader is compiled for threads
# (-pthread), as the desktop libraries ask of theirs.
set(ORVEX_SHARED_HEADER_OPTIONS -pthread)
add_library(OrvexSharedHeaders OBJECT ${CMAKE_CURRENT_LIST_DIR}/shared_headers.cpp)
target_compile_options(OrvexSharedHeaders PRIVATE ${ORVEX_SHARED_HEADER_OPTIONS})
target_include_directories(OrvexSharedHeaders SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_precompile_headers(OrvexSharedHeaders PRIVATE
  <algorithm> <functional> <map> <memory> <mutex> <optional> <sstream> <string> <vector>
  <opencv2/core.hpp>)

# orvex_shared_headers(target): a library of ours reads the shared header.
function(orvex_shared_headers target)
  target_compile_options(${target} PRIVATE ${ORVEX_SHARED_HEADER_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM OrvexSharedHeaders)
endfunction()
