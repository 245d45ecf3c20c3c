# ccache with the source tree as base directory, so that a clone in another
# folder (CI) hits the same cache; the sloppiness lets precompiled headers hit,
# and the precompiled header is known by the checksum cmake/pch-launcher
# writes beside it, not by its own bytes, which change at every build.
find_program(VOSKELT_CCACHE ccache)
if(VOSKELT_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      /usr/bin/env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
      CCACHE_PCH_EXTSUM=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${VOSKELT_CCACHE})
endif()
