/*
 * Describes the flanger as data for the shared modulated effect: a parameter table extended with a
 * feedback row, the factory programs, and a variant record with the plugin's names and id, its
 * mode, depth limit and feedback setter. The constructor only passes that record on.
 */
#include "flanger_effect.h"

namespace {

// Gentle Flanger is built from this table's fresh values, so changing a default here changes that
// program too.
constexpr auto kParameters =
    modulated::parameterTable({"Feedback", "Feedback", "%", percentText, 0.5f, ParameterKind::Continuous, "Fdbk",
                               "feedback", kPercent},
                              0.0f);

// rate, depth, feedback, mix, gain, pan, mono
constexpr modulated::Program kPrograms[modulated::kNumPrograms] = {
    freshProgram<modulated::kNumParams>("Gentle Flanger", kParameters),
    {"Medium Flanger", {0.04f, 0.7f, 0.7f, 0.5f, 0.5f, 0.0f, 0.0f}},
    {"Xtreme Flanger", {0.07f, 1.0f, 0.9f, 0.5f, 0.5f, 0.0f, 0.0f}},
    {"Pan Flanger", {0.02f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f}},
    {"Pan Xtreme", {0.03f, 0.7f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f}},
    {"Vibrator 1", {0.8f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f}},
    {"Vibrator 2", {1.0f, 1.0f, 0.9f, 0.5f, 0.5f, 1.0f, 0.0f}},
    {"Vibrator 3", {0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 0.0f}},
};

}  // namespace

// constinit forces constant initialization, so the record is complete before any constructor reads
// it.
constinit const ModulatedVariant FlangerEffect::kVariant = {
    {"Marvex Flanger", "Marvex Flanger", fourCharId('M', 'X', 'f', 's')},
    ModulationMode::Flanger,
    true,   // effFlagsNoSoundInStop
    0.96f,  // at full depth the delay would touch the write position
    kParameters,
    &ModulatedDelay::setFeedback,
    kPrograms,
};

FlangerEffect::FlangerEffect(audioMasterCallback callback) : ModulatedEffect(callback, kVariant) {}
