/*
 * Defines the chorus as a variant of the modulated effect. It adds a pan-rate parameter to the
 * shared table, supplies eight factory programs, and gathers both into the variant record that
 * ModulatedEffect is built from.
 */
#include "chorus_effect.h"

#include <limits>

namespace {

// The pan-rate row's port runs in Hz, from 0 to whatever ModulatedDelay::panHzFor gives for a
// full-scale value.
constexpr auto kParameters =
    modulated::parameterTable({"PanRate", "Pan Rate", "Hz", modulated::panRateText, 0.0f, ParameterKind::Continuous,
                               nullptr, "pan_rate",
                               inUnits("hz", 0.0, ModulatedDelay::panHzFor(1.0f))},
                              1.0f);

// rate, depth, pan rate, mix, gain, pan, mono
constexpr modulated::Program kPrograms[modulated::kNumPrograms] = {
    freshProgram<modulated::kNumParams>("Gentle Chorus", kParameters),
    {"Medium Chorus", {0.04f, 0.7f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f}},
    {"Xtreme Chorus", {0.07f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f}},
    {"Pan Chorus", {0.02f, 0.5f, 0.02f, 0.5f, 0.5f, 0.5f, 0.0f}},
    {"Pan Xtreme", {0.03f, 0.7f, 0.03f, 0.5f, 0.5f, 1.0f, 0.0f}},
    {"Vibrator 1", {0.8f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f}},
    {"Vibrator 2", {1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f}},
    {"Vibrator 3", {0.03f, 0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 0.0f}},
};

}  // namespace

// constinit fixes the record at compile time, so any effect constructor can read it safely. The
// pan-rate parameter is routed to ModulatedDelay::setPanRate.
constinit const ModulatedVariant ChorusEffect::kVariant = {
    {"Marvex Chorus", "Marvex Chorus", fourCharId('M', 'X', 'c', 's')},
    ModulationMode::Chorus,
    false,                               // keeps sounding in stop
    std::numeric_limits<float>::max(),  // none here: the engine keeps the sweep on written history
    kParameters,
    &ModulatedDelay::setPanRate,
    kPrograms,
};

ChorusEffect::ChorusEffect(audioMasterCallback callback) : ModulatedEffect(callback, kVariant) {}
