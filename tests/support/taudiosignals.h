#pragma once
#include <QtGlobal>

#include <cmath>
#include <vector>

// Test signals and their measures: sines, levels and the energy of one frequency.
namespace AudioSignals {
constexpr double kPi = 3.14159265358979323846;

// count samples of a sine of the given frequency and amplitude at the rate, from sample from.
inline std::vector<qint16> Sine(double hz, double amplitude, int count, int rate = 48000, qint64 from = 0)
{
    std::vector<qint16> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = qint16(std::lround(amplitude * std::sin(2 * kPi * hz * double(from + i) / rate)));
    return out;
}

inline double Energy(const qint16* samples, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i]) * double(samples[i]);
    return sum;
}

inline double Rms(const std::vector<qint16>& samples)
{
    return samples.empty() ? 0 : std::sqrt(Energy(samples.data(), samples.size()) / double(samples.size()));
}

// The energy of the best fit of a sine of that frequency, taken block by block (so that a
// phase jump between blocks costs nothing); blocks should hold whole periods.
inline double ToneEnergy(const std::vector<qint16>& samples, double hz, int rate = 48000, size_t block = 480)
{
    double total = 0;
    for (size_t start = 0; start + block <= samples.size(); start += block) {
        double c = 0, s = 0;
        for (size_t i = 0; i < block; ++i) {
            const double phase = 2 * kPi * hz * double(i) / rate;
            c += samples[start + i] * std::cos(phase);
            s += samples[start + i] * std::sin(phase);
        }
        // Amplitudes a = 2c/N, b = 2s/N; the fit's energy is N (a^2 + b^2) / 2.
        total += 2 * (c * c + s * s) / double(block);
    }
    return total;
}

inline double Db(double ratio)
{
    return 10 * std::log10(ratio);
}
}  // namespace AudioSignals
