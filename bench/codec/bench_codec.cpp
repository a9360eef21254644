// Encodes and decodes a 16 MB list of maps (records as a trip graph carries them) with the
// standard codec, and copies the same bytes as the floor. Prints medians of several rounds
// and the ratios to the floor.
#include "engine/standardmessagecodec.h"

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

template<typename F>
double medianMs(int rounds, F &&f)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const engine::StandardMessageCodec codec;
    engine::ValueList items;
    // About 16 MB once encoded.
    const int count = argc > 1 ? std::atoi(argv[1]) : 88000;
    for (int i = 0; i < count; ++i)
        items.push_back(record(i));
    const engine::Value value(std::move(items));
    const std::vector<std::uint8_t> encoded = *codec.encodeMessage(value);

    volatile std::size_t sink = 0;
    const int rounds = 9;
    const double copy = medianMs(rounds, [&] {
        std::vector<std::uint8_t> copied(encoded.size());
        std::memcpy(copied.data(), encoded.data(), encoded.size());
        sink = sink + copied[copied.size() / 2];
    });
    const double encode = medianMs(rounds, [&] { sink = sink + codec.encodeMessage(value)->size(); });
    const double decode = medianMs(rounds, [&] {
        sink = sink + codec.decodeMessage(encoded).asList()->size();
    });
    std::printf("bytes %zu\ncopy %.2f ms\nencode %.2f ms (%.1fx)\ndecode %.2f ms (%.1fx)\n"
                "encode+decode %.1fx the copy\n",
                encoded.size(), copy, encode, encode / copy, decode, decode / copy,
                (encode + decode) / copy);
    return 0;
}
