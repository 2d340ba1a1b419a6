# The POCO libraries of the arm64 side as imported targets (see ../aarch64-linux-gnu.cmake):
# the same target names, compile definitions and link order as Debian's amd64 package files.
set(_poco_lib /usr/lib/aarch64-linux-gnu)
set(_poco_defs POCO_UNBUNDLED POCO_ENABLE_CPP14 POCO_ENABLE_CPP11 POCO_OS_FAMILY_UNIX _REENTRANT
    _THREAD_SAFE _LARGEFILE64_SOURCE _FILE_OFFSET_BITS=64 _XOPEN_SOURCE=500 POCO_HAVE_FD_EPOLL)
# name|the targets it links, comma-separated
set(_poco_parts
  "Foundation|pthread,dl,rt"
  "XML|Poco::Foundation"
  "JSON|Poco::Foundation"
  "Util|Poco::Foundation,Poco::XML,Poco::JSON"
  "Net|Poco::Foundation"
  "Crypto|Poco::Foundation,OpenSSL::SSL,OpenSSL::Crypto"
  "NetSSL|Poco::Crypto,Poco::Util,Poco::Net"
  "Data|Poco::Foundation"
  "DataSQLite|Poco::Data,SQLite::SQLite3"
  "DataPostgreSQL|Poco::Data,PostgreSQL::client")
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
foreach(part IN LISTS _poco_parts)
  string(REPLACE "|" ";" part "${part}")
  string(REPLACE "," ";" part "${part}")
  list(GET part 0 name)
  list(SUBLIST part 1 -1 links)
  if(NOT TARGET Poco::${name})
    if(NOT EXISTS ${_poco_lib}/libPoco${name}.so.80)
      set(Poco_FOUND FALSE)
      set(Poco_NOT_FOUND_MESSAGE "${_poco_lib}/libPoco${name}.so.80 is missing: run scripts/install-deps --arm64")
      return()
    endif()
    add_library(Poco::${name} SHARED IMPORTED)
    set_target_properties(Poco::${name} PROPERTIES
      IMPORTED_LOCATION ${_poco_lib}/libPoco${name}.so.80
      IMPORTED_SONAME libPoco${name}.so.80
      INTERFACE_INCLUDE_DIRECTORIES /usr/include
      INTERFACE_COMPILE_DEFINITIONS "${_poco_defs}"
      INTERFACE_LINK_LIBRARIES "${links}")
  endif()
endforeach()
set_property(TARGET Poco::DataSQLite APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SQLITE_THREADSAFE=1)
set(Poco_FOUND TRUE)
