# Release builds carry the hardening Debian's packages carry (dpkg-buildflags with hardening=+all):
# checked buffer functions (fortify), a stack protector, format strings that cannot be data, position-
# independent programs, the relocations read-only after loading (relro) and every symbol bound at start
# (bind-now). A packager's own flags that already fortify are left as they are.
option(TALVEN_HARDENING "Build Release with Debian's hardening flags" ON)
if(TALVEN_HARDENING)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(release "$<CONFIG:Release>")
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions("$<${release}:_FORTIFY_SOURCE=2>")
  endif()
  add_compile_options("$<${release}:-fstack-protector-strong;-Wformat;-Werror=format-security>")
  add_link_options("$<${release}:LINKER:-z,relro;LINKER:-z,now>")
endif()
