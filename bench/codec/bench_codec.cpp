// Encodes and decodes a 16 MB list of maps (records as a trip graph carries them) with the
// standard codec, and copies the same bytes as the floor. Prints medians of several rounds,
// the ratios to the floor, and the processor time of all threads per operation (the codec
// may use several threads for a large message).
//   bench_codec [COUNT]           a list of COUNT records (default 88,000)
//   bench_codec small             a map of 10 entries and a list of 100 maps, many times each
//   bench_codec COUNT encode      only encodes (or decode: only decodes), for profiles
//   bench_codec COUNT sequential  never on several threads, for comparison
//   bench_codec COUNT sliced      on several threads whatever the size (to choose the thresholds)
#include "engine/slicethresholds.h"
#include "engine/standardmessagecodec.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

engine::Value record(int i)
{
    using engine::Value;
    return Value::map({
        {Value("id"), Value(std::int64_t(100000 + i))},
        {Value("name"), Value("Stop number " + std::to_string(i))},
        {Value("notes"), Value(std::string(40 + i % 60, 'x'))},
        {Value("latitude"), Value(38.7 + i * 1e-5)},
        {Value("longitude"), Value(-9.1 - i * 1e-5)},
        {Value("nights"), Value(std::int32_t(i % 7))},
        {Value("is_private"), Value(i % 2 == 0)},
        {Value("tags"), Value::list({Value("museum"), Value("food")})},
        {Value("address"), Value(std::string("Rua Augusta ") + std::to_string(i) + ", Lisboa")},
    });
}

double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

// Medians of the rounds, per operation; processor time of every thread.
struct Timing
{
    double wallMs;
    double processorMs;
    double faults;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each round runs f repeat times; times are per run of f.
template<typename F>
Timing measure(int rounds, int repeat, F &&f)
{
    std::vector<double> wall;
    std::vector<double> processor;
    std::vector<double> faults;
    for (int r = 0; r < rounds; ++r) {
        const double faultsBefore = pageFaults();
        const double processorBefore = processorMs();
        const auto start = Clock::now();
        for (int i = 0; i < repeat; ++i)
            f();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeat);
        processor.push_back((processorMs() - processorBefore) / repeat);
        faults.push_back((pageFaults() - faultsBefore) / repeat);
    }
    return {median(wall), median(processor), median(faults)};
}

volatile std::size_t sink = 0;

// Copy, encode and decode of value, each against the copy in the same run.
void compare(const char *name, const engine::Value &value, int rounds, int repeat, const std::string &only)
{
    const engine::StandardMessageCodec codec;
    const std::vector<std::uint8_t> encoded = *codec.encodeMessage(value);
    const Timing copy = measure(rounds, repeat, [&] {
        std::vector<std::uint8_t> copied(encoded.size());
        std::memcpy(copied.data(), encoded.data(), encoded.size());
        sink = sink + copied[copied.size() / 2];
    });
    Timing encode{0, 0, 0};
    Timing decode{0, 0, 0};
    if (only != "decode")
        encode = measure(rounds, repeat, [&] { sink = sink + codec.encodeMessage(value)->size(); });
    if (only != "encode") {
        decode = measure(rounds, repeat, [&] {
            const engine::Value decoded = codec.decodeMessage(encoded);
            sink = sink + decoded.asList()->size();
        });
    }
    const double unit = repeat > 1 ? 1e3 : 1;
    const char *units = repeat > 1 ? "us" : "ms";
    std::printf("%s: bytes %zu\n"
                "copy %.2f %s (processor %.2f)\n"
                "encode %.2f %s (%.1fx), processor %.2f %s (%.1fx)\n"
                "decode %.2f %s (%.1fx), processor %.2f %s (%.1fx)\n"
                "encode+decode %.1fx the copy, processor %.1fx\n"
                "page faults per operation: copy %.0f, encode %.0f, decode %.0f\n",
                name, encoded.size(), copy.wallMs * unit, units, copy.processorMs * unit,
                encode.wallMs * unit, units, encode.wallMs / copy.wallMs, encode.processorMs * unit, units,
                encode.processorMs / copy.wallMs, decode.wallMs * unit, units, decode.wallMs / copy.wallMs,
                decode.processorMs * unit, units, decode.processorMs / copy.wallMs,
                (encode.wallMs + decode.wallMs) / copy.wallMs,
                (encode.processorMs + decode.processorMs) / copy.wallMs, copy.faults, encode.faults,
                decode.faults);
}

engine::Value records(int count)
{
    engine::ValueList items;
    for (int i = 0; i < count; ++i)
        items.push_back(record(i));
    return engine::Value(std::move(items));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "small") {
        // Channels carry many small messages: these must not pay for what large ones gain.
        engine::ValueMap entries;
        for (int i = 0; i < 10; ++i)
            entries.emplace_back(engine::Value("key " + std::to_string(i)), engine::Value(std::int64_t(i)));
        const engine::Value map(std::move(entries));
        // The decoded value of the map is not a list: wrap it so the same measure reads it.
        compare("map of 10 entries (in a list)", engine::Value::list({map}), 15, 20000, "");
        compare("list of 100 maps", records(100), 15, 500, "");
        return 0;
    }
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "sequential")
        engine::setSliceThresholds({std::size_t(-1), std::size_t(-1)});
    if (mode == "sliced")
        engine::setSliceThresholds({2, 0});
    // About 16 MB once encoded.
    const int count = !first.empty() ? std::atoi(first.c_str()) : 88000;
    compare("list of maps", records(count), 9, 1, mode);
    return 0;
}
