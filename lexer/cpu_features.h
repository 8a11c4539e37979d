// What the processor offers beyond the plain C++ paths, asked once. A build with
// QUILLET_PLAIN defined takes the plain paths everywhere, as on a processor without
// vector instructions.
#pragma once

#if defined(__SSE2__) && !defined(QUILLET_PLAIN)
#define QUILLET_SSE2 1
#endif

// Every 64-bit Arm processor has NEON.
#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(QUILLET_PLAIN)
#define QUILLET_NEON 1
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(QUILLET_PLAIN)
#define QUILLET_AVX2 1

// Whether the processor has AVX2, and with it the instructions that count, find and
// shift bits (POPCNT, BMI1, BMI2).
inline bool cpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return has;
}
#endif
