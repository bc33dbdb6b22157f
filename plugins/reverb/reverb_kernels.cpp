// The reverb's block-wise loop (see reverb_kernels.h). Compiled as it stands
// for SSE2, and again through reverb_kernels_avx2.cpp for AVX2.
#include "reverb_kernels.h"

#include <cstring>

#include "reverb_engine.h"
#include "sample_guard.h"
#include "simd.h"

namespace reverb::MARVEX_SIMD_NS {

using namespace simd::MARVEX_SIMD_NS;

namespace {

inline Floats guard() { return splat(kDenormalGuard); }

void takeInput(const TankSettings& s, const float* inL, const float* inR, int n, RunScratch& x) {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        Floats l = finiteOrSilence(load(inL + k));
        Floats r = finiteOrSilence(load(inR + k));
        if (s.mono) l = r = monoFold(l, r);
        store(x.dryLeft + k, l);
        store(x.dryRight + k, r);
    }
    for (; k < n; ++k) {
        float l = finiteOrSilence(inL[k]);
        float r = finiteOrSilence(inR[k]);
        if (s.mono) l = r = r * 0.5f + l * 0.5f;
        x.dryLeft[k] = l;
        x.dryRight[k] = r;
    }
}

// dst[i] = src[i] + the guard, for count values.
void copyGuarded(const float* src, float* dst, int count) {
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) store(dst + i, load(src + i) + guard());
    for (; i < count; ++i) dst[i] = src[i] + kDenormalGuard;
}

// The run's frames go into the pre-delay line first, then each is read back
// delayed: the line holds a run's worth more than the longest pre-delay, so
// no read finds a later frame of the run in its place.
void runPreDelay(const TankSettings& s, PreDelayLine& p, int n, RunScratch& x) {
    const Floats gain = splat(s.inputGain);
    if (p.size <= 0) {
        for (int k = 0; k < n; ++k) x.tank[k] = (0.0f + 0.0f) * s.inputGain + kDenormalGuard;
        return;
    }
    std::int32_t first = p.position + 1 >= p.size || p.position + 1 < 0 ? 0 : p.position + 1;
    for (int done = 0, at = first; done < n;) {
        const int count = n - done < p.size - at ? n - done : p.size - at;
        copyGuarded(x.dryLeft + done, p.left + at, count);
        copyGuarded(x.dryRight + done, p.right + at, count);
        done += count;
        at = 0;
    }
    p.position = static_cast<std::int32_t>((static_cast<std::int64_t>(first) + n - 1) % p.size);

    const std::int32_t delay = s.preDelay >= 0 && s.preDelay < p.size ? s.preDelay : 1;
    std::int32_t from = first - delay;
    if (from < 0) from += p.size;
    // The delayed pairs land in the wet scratch, free until the combs fill it.
    float* delayedL = x.wetLeft;
    float* delayedR = x.wetRight;
    for (int done = 0, at = from; done < n;) {
        const int count = n - done < p.size - at ? n - done : p.size - at;
        std::memcpy(delayedL + done, p.left + at, sizeof(float) * static_cast<std::size_t>(count));
        std::memcpy(delayedR + done, p.right + at, sizeof(float) * static_cast<std::size_t>(count));
        done += count;
        at = 0;
    }
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) store(x.tank + k, (load(delayedL + k) + load(delayedR + k)) * gain + guard());
    for (; k < n; ++k) x.tank[k] = (delayedL[k] + delayedR[k]) * s.inputGain + kDenormalGuard;
}

// The next kLanes samples of a line from position at, wrapping at its end.
inline Floats readLine(const float* buffer, std::int32_t at, std::int32_t length) {
    if (at + kLanes <= length) return load(buffer + at);
    alignas(32) float values[kLanes];
    for (int f = 0; f < kLanes; ++f) values[f] = buffer[at + f < length ? at + f : at + f - length];
    return load(values);
}

inline void writeLine(float* buffer, std::int32_t at, std::int32_t length, Floats v) {
    if (at + kLanes <= length) {
        store(buffer + at, v);
        return;
    }
    alignas(32) float values[kLanes];
    store(values, v);
    for (int f = 0; f < kLanes; ++f) buffer[at + f < length ? at + f : at + f - length] = values[f];
}

inline std::int32_t advanced(std::int32_t at, std::int32_t length) {
    at += kLanes;
    return at >= length ? at - length : at;
}

// A channel's eight combs, a vector of frames at a time: each comb's next
// outputs are read in one go (they were written at least a comb's length
// ago), summed in comb order as the reference sums them, turned so the combs
// lie side by side for the damping recursion, and turned back to be written.
void runCombs(CombFilter (&combs)[kCombsPerChannel], int n, const float* tank, float* acc) {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        Floats sum = zero();
        for (int group = 0; group < kCombsPerChannel; group += kLanes) {
            CombFilter* c = combs + group;
            Floats rows[kLanes];
            for (int i = 0; i < kLanes; ++i) rows[i] = readLine(c[i].buffer, c[i].index, c[i].length);
            for (int i = 0; i < kLanes; ++i) sum = sum + (rows[i] + guard());
            transpose(rows);  // rows[f]: every comb's output at frame k + f
            alignas(32) float stores[kLanes];
            for (int i = 0; i < kLanes; ++i) stores[i] = c[i].filterStore;
            Floats store1 = load(stores);
            const Floats damp1 = splat(c[0].damp1), damp2 = splat(c[0].damp2), feedback = splat(c[0].feedback);
            for (int f = 0; f < kLanes; ++f) {
                store1 = damp1 * store1 + rows[f] * damp2;
                rows[f] = splat(tank[k + f]) + store1 * feedback;
            }
            transpose(rows);  // rows[i]: what comb i writes at frames k .. k + kLanes - 1
            store(stores, store1);
            for (int i = 0; i < kLanes; ++i) {
                writeLine(c[i].buffer, c[i].index, c[i].length, rows[i]);
                c[i].index = advanced(c[i].index, c[i].length);
                c[i].filterStore = stores[i];
            }
        }
        store(acc + k, sum);
    }
    for (; k < n; ++k) {
        float a = 0.0f;
        for (CombFilter& c : combs) a = a + (c.step(tank[k]) + kDenormalGuard);
        acc[k] = a;
    }
}

// The all-passes in series, each over the whole run a vector of frames at a
// time: what it reads was written at least its length (41 samples at 8 kHz)
// before, in an earlier vector.
void runAllpasses(AllpassFilter (&allpasses)[kAllpassesPerChannel], int n, float* acc) {
    for (AllpassFilter& ap : allpasses) {
        const Floats feedback = splat(ap.feedback);
        int k = 0;
        for (; k + kLanes <= n; k += kLanes) {
            const Floats x = load(acc + k);
            const Floats b = readLine(ap.buffer, ap.index, ap.length);
            writeLine(ap.buffer, ap.index, ap.length, x + b * feedback);
            ap.index = advanced(ap.index, ap.length);
            store(acc + k, (b - x) + guard());
        }
        for (; k < n; ++k) acc[k] = ap.step(acc[k]) + kDenormalGuard;
    }
}

}  // namespace

void runTank(const TankSettings& s, ReverbLines& lines, const float* inL, const float* inR, int n,
             RunScratch& x) noexcept {
    takeInput(s, inL, inR, n, x);
    runPreDelay(s, lines.preDelay, n, x);
    runCombs(lines.combs[0], n, x.tank, x.wetLeft);
    runCombs(lines.combs[1], n, x.tank, x.wetRight);
    runAllpasses(lines.allpasses[0], n, x.wetLeft);
    runAllpasses(lines.allpasses[1], n, x.wetRight);
}

void runMix(const MixSettings& s, const RunScratch& x, float* outL, float* outR, int n, bool adding,
            const float* decay, MixResult& result) noexcept {
    const float b = s.balance;
    const bool right = b > 0.5f;
    // The balance law's factors, formed as the reference forms them.
    const float keep = right ? 2.0f * (1.0f - b) : 2.0f * b;
    const float cross = right ? 2.0f * (b - 0.5f) : 2.0f * (0.5f - b);
    Floats health = zero(), peakL = zero(), peakR = zero();
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        Floats eqL = load(x.wetLeft + k), eqR = load(x.wetRight + k);
        if (!s.equalised) {
            eqL = ((eqL + guard()) + guard()) + guard();
            eqR = ((eqR + guard()) + guard()) + guard();
        }
        const Floats sum = eqL + eqR;
        health = health + (sum - sum);
        const Floats dryL = load(x.dryLeft + k), dryR = load(x.dryRight + k);
        const Floats L = splat(s.wetGain) * (eqL * splat(s.wet1) + eqR * splat(s.wet2)) + splat(s.dryGain) * dryL;
        const Floats R = splat(s.wetGain) * (eqR * splat(s.wet1) + eqL * splat(s.wet2)) + splat(s.dryGain) * dryR;
        Floats oL, oR;
        if (right) {
            oL = splat(keep) * L;
            oR = R + splat(cross) * L;
        } else {
            oL = L + splat(cross) * R;
            oR = splat(keep) * R;
        }
        if (adding) {
            oL = load(outL + k) + oL;
            oR = load(outR + k) + oR;
        }
        store(outL + k, oL);
        store(outR + k, oR);
        const Floats w = load(decay + k);
        peakL = max(dryL * w, peakL);
        peakR = max(dryR * w, peakR);
    }
    float healthTail = 0.0f, tailL = 0.0f, tailR = 0.0f;
    for (; k < n; ++k) {
        float eqL = x.wetLeft[k], eqR = x.wetRight[k];
        if (!s.equalised) {
            eqL = ((eqL + kDenormalGuard) + kDenormalGuard) + kDenormalGuard;
            eqR = ((eqR + kDenormalGuard) + kDenormalGuard) + kDenormalGuard;
        }
        healthTail += nonFiniteMark(eqL + eqR);
        const float dryL = x.dryLeft[k], dryR = x.dryRight[k];
        const float L = s.wetGain * (eqL * s.wet1 + eqR * s.wet2) + s.dryGain * dryL;
        const float R = s.wetGain * (eqR * s.wet1 + eqL * s.wet2) + s.dryGain * dryR;
        float oL, oR;
        if (right) {
            oL = keep * L;
            oR = R + cross * L;
        } else {
            oL = L + cross * R;
            oR = keep * R;
        }
        outL[k] = adding ? outL[k] + oL : oL;
        outR[k] = adding ? outR[k] + oR : oR;
        if (dryL * decay[k] > tailL) tailL = dryL * decay[k];
        if (dryR * decay[k] > tailR) tailR = dryR * decay[k];
    }
    result.peakLeft = horizontalMax(max(splat(tailL), peakL));
    result.peakRight = horizontalMax(max(splat(tailR), peakR));
    result.health = horizontalSum(health) + healthTail;
}

}  // namespace reverb::MARVEX_SIMD_NS

#include "simd_end.h"
