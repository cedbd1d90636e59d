// The build target's operating system and processor architecture, as the
// web client reads them from app_platform: "OS-ARCH".
#pragma once

#if defined(_WIN32)
#define KESTU_PLATFORM_OS "windows"
#elif defined(__APPLE__)
#define KESTU_PLATFORM_OS "macos"
#elif defined(__linux__)
#define KESTU_PLATFORM_OS "linux"
#elif defined(__FreeBSD__)
#define KESTU_PLATFORM_OS "freebsd"
#else
#error "unknown target operating system"
#endif

#if defined(__x86_64__) || defined(_M_X64)
#define KESTU_PLATFORM_ARCH "x86_64"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define KESTU_PLATFORM_ARCH "aarch64"
#elif defined(__i386__) || defined(_M_IX86)
#define KESTU_PLATFORM_ARCH "x86"
#elif defined(__arm__)
#define KESTU_PLATFORM_ARCH "arm"
#elif defined(__riscv) && __riscv_xlen == 64
#define KESTU_PLATFORM_ARCH "riscv64"
#else
#error "unknown target architecture"
#endif

namespace kestu::host {

inline constexpr const char* kPlatformText = KESTU_PLATFORM_OS "-" KESTU_PLATFORM_ARCH;

}  // namespace kestu::host
