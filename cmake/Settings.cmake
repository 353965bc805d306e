# Build settings: every key, constant and host name of the build, with its default, in this one file.
# They become one generated header, qz/BuildSettings.h. None of them is ever logged.
set(QZ_SCRIPT_KEY  "pluvi" CACHE STRING "Cipher key of enciphered scripts and resources")
set(QZ_SCRIPT_SIGN "qe"    CACHE STRING "Two-byte tag that marks an enciphered file")

configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/qz/BuildSettings.h @ONLY)
add_library(qz_settings INTERFACE)
target_include_directories(qz_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
