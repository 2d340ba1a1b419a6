# Cross build for 64-bit ARM (the phones' and tablets' CPU) with Debian's cross compiler and
# the arm64 multiarch libraries (`scripts/install-deps --arm64`); the test programs run under
# the user-mode emulator. Used by `make test-arm64`:
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The arm64 libraries live beside the amd64 ones under /usr: search /usr but never the amd64
# library folder, and let pkg-config read only the arm64 package files.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# libpq-dev and libpoco-dev cannot be installed for two architectures at once, so the arm64
# side has only their runtime libraries; their headers are the amd64 packages' (the same files,
# nothing in them depends on the CPU) and the targets are declared here over the .so files.
set(PostgreSQL_LIBRARY /usr/lib/aarch64-linux-gnu/libpq.so.5 CACHE FILEPATH "libpq of arm64")
set(PostgreSQL_INCLUDE_DIR /usr/include/postgresql CACHE PATH "libpq headers")
set(PostgreSQL_TYPE_INCLUDE_DIR /usr/include/postgresql CACHE PATH "libpq headers")
set(Poco_DIR ${CMAKE_CURRENT_LIST_DIR}/aarch64-poco CACHE PATH "POCO targets over the arm64 libraries")

# Test programs, the art generator at build time and the programs the tests start run under
# qemu; the arm64 dynamic loader and libraries are installed natively, so it needs no prefix.
find_program(VARNOK_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNOK_QEMU_AARCH64})
