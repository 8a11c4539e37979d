// What the processor offers beyond the x86-64 baseline, asked once.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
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
