// SPDX-License-Identifier: GPL-3.0-or-later
// Cipher throughput: CBC encryption and decryption of 1 KB, 64 KB and 1 MB (each call
// with its own key schedule, as a note is saved or opened), the file image round trip,
// and the 64-round fingerprint check. Afterwards OpenSSL's bf-cbc speed for 1 MB is
// measured (when the openssl command is available) and printed beside ours.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crypt/CryptManager.h"
#include "crypt/Fingerprint.h"

namespace {

// Repeats a 28-byte phrase until n bytes are filled. The index wraps at 28, so the literal's
// terminating zero is never copied; 1,024 bytes hold 36 whole phrases and the first 16 bytes of
// another.
std::vector<uint8_t> Text(size_t n)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = uint8_t("memo text, line after line\r\n"[i % 28]);
    return data;
}

void BM_Encrypt(benchmark::State& state)
{
    auto data = Text(size_t(state.range(0)));
    CryptManager crypt;
    // The password is set once, outside the timed loop, so only the Encrypt calls are measured.
    crypt.Init("benchmark password");
    for (auto _ : state) {
        bool ok = crypt.Encrypt(data.data(), data.size());
        benchmark::DoNotOptimize(ok);
        // Makes the compiler treat the buffer as read by others, so writes to it cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    // This total is what makes the library add the bytes_per_second counter that CapturingReporter
    // collects.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// The argument becomes part of the run's name. main looks up "BM_Encrypt/1048576", so without the
// 1 MB size the comparison with OpenSSL is silently left out.
BENCHMARK(BM_Encrypt)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);

void BM_Decrypt(benchmark::State& state)
{
    auto data = Text(size_t(state.range(0)));
    CryptManager crypt;
    crypt.Init("benchmark password");
    for (auto _ : state) {
        // The buffer starts as plain text, not as the result of an encryption; CBC decryption does
        // the same work whatever the bytes are.
        bool ok = crypt.Decrypt(data.data(), data.size());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Decrypt)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);

void BM_ImageRoundTrip(benchmark::State& state)
{
    auto data = Text(size_t(state.range(0)));
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    for (auto _ : state) {
        // Built and given its password inside the loop, so unlike in BM_Encrypt the setup counts
        // towards the time.
        CryptManager crypt;
        crypt.Init("benchmark password");
        SecureAString image = crypt.EncryptBuffer(text);
        SecureAString back = crypt.DecryptImage(image.Data(), image.Length());
        benchmark::DoNotOptimize(back.Data());
    }
    // Each byte is counted once although it is encrypted and decrypted, so the rate is that of the
    // pair.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ImageRoundTrip)->Arg(1024)->Arg(1024 * 1024);

void BM_CheckFingerprint(benchmark::State& state)
{
    // Sets the first byte to the version and the rest to zero; the salt and the check value are
    // filled in below.
    uint8_t fingerprint[kFingerprintSize] = { kFingerprintVersion };
    for (int i = 0; i < 16; ++i)
        fingerprint[kFingerprintSaltOffset + i] = uint8_t(i * 13);
    // Derives the check value from the same salt and password that the loop uses, so the timed
    // call works on a matching fingerprint. It runs before the loop and is not timed.
    ComputeFingerprintCheck(fingerprint + kFingerprintSaltOffset, "benchmark password",
        fingerprint + kFingerprintCheckOffset);
    for (auto _ : state) {
        bool ok = CheckFingerprint(fingerprint, "benchmark password");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_CheckFingerprint);

// Keeps the console output and remembers each run's throughput.
class CapturingReporter : public benchmark::ConsoleReporter
{
public:
    // Stores the rates first, then hands the runs to the base class, which prints them; without
    // that call the console would stay empty.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            // Aggregate rows such as mean or median are passed over, as are runs without a byte
            // rate, such as BM_CheckFingerprint. With repetitions the last run under a name wins.
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                bytesPerSecond[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> bytesPerSecond;
};

// OpenSSL's bf-cbc encryption speed for 1 MB blocks in bytes per second, or 0 when the
// command is missing or its output cannot be read.
double OpenSslBlowfishSpeed()
{
    std::FILE* pipe = popen("openssl speed -provider legacy -provider default -evp bf-cbc "
                            "-seconds 2 -bytes 1048576 2>/dev/null",
        "r");
    if (!pipe)
        return 0;
    double kilobytes = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        double value = 0;
        if (std::strncmp(line, "BF-CBC", 6) == 0 || std::strncmp(line, "bf-cbc", 6) == 0) {
            // Skips the six-letter cipher name and reads the number before the "k". A row "BF-CBC
            // 150000.00k" gives 150000, which is returned as 150,000,000 bytes per second.
            if (std::sscanf(line + 6, " %lfk", &value) == 1)
                kilobytes = value;
        }
    }
    pclose(pipe);
    return kilobytes * 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Absent when a filter on the command line left this benchmark out; there is then nothing to
    // compare and the program ends with success.
    auto ours = reporter.bytesPerSecond.find("BM_Encrypt/1048576");
    if (ours == reporter.bytesPerSecond.end())
        return 0;
    // Runs only after all benchmarks are done, so the two measurements do not compete for the
    // processor.
    double openssl = OpenSslBlowfishSpeed();
    std::printf("\nBlowfish CBC, 1 MB encryption:\n  ours:    %8.1f MB/s\n", ours->second / 1e6);
    if (openssl <= 0) {
        std::printf("  openssl: not available (\"openssl speed -evp bf-cbc\" did not run)\n");
        return 0;
    }
    double ratio = ours->second / openssl;
    std::printf("  openssl: %8.1f MB/s\n  ratio:   %8.1f %% (target >= 70 %%)%s\n", openssl / 1e6,
        100.0 * ratio, ratio < 0.70 ? " MISSED" : "");
    // The exit status carries the verdict: 120 MB/s against 150 MB/s is 0.80 and returns 0, while
    // 100 against 150 is 0.67 and returns 1.
    return ratio < 0.70 ? 1 : 0;
}
