/*
 * Holds the tool's help texts and hands them out by command name. Texts that differ between
 * systems (plug-in lookup, render formats, the editor's screen, how validate moves the pointer)
 * are split into shared pieces and per-system pieces chosen by _WIN32. The pieces are concatenated
 * once into namespace-scope strings during static initialization. generalUsage and commandUsage
 * return views into those strings or into the constexpr literals, so a returned view stays valid
 * until the program ends. They must not be called from another file's static initializer, which
 * could run before the strings are built.
 */
#include <cstdio>
#include <string>

#include "commands.h"
#include "marvex_family.h"

namespace {

// Ends with a blank line, so kPluginLookup, appended directly after it in kGeneral, starts its own
// paragraph.
constexpr std::string_view kGeneralHead = R"(marvex - render audio through VST 2.x plug-ins, inspect and benchmark them

usage: marvex <command> [arguments]

commands:
  info PLUGIN               identity, channels, flags, programs and parameters
  render PLUGIN IN OUT      run an audio file through a plug-in
  render PLUGIN --demo OUT  the same with the built-in demo input
  demo [OUTDIR]             render the demo through every plug-in that can be found
  bench PLUGIN              measure processing speed
  validate PLUGIN...        check plug-ins the way a demanding host would
  screenshot PLUGIN OUT     the plug-in's editor as a PNG, drawn without a display
  edit PLUGIN               open the editor in a window, playing the demo input
  help [COMMAND]            this text, or a command's usage

)";

// Where plug-ins are looked up, and the files render reads and writes, as each
// system has them.
#ifdef _WIN32
constexpr std::string_view kPluginLookup = R"(PLUGIN is a path to a .dll file, a short name (below) or a bare file name
such as MarvexVerb.dll. Names are looked up in %MARVEX_PLUGIN_PATH% (a
semicolon list), %VST_PATH%, the build tree (..\vst beside marvex.exe), the
folder of marvex.exe, C:\Program Files\VSTPlugins, C:\Program Files\Common
Files\VST2 and C:\Program Files\Steinberg\VSTPlugins, and in the folders
directly inside each. Short names: )" MARVEX_FAMILY_NAMES R"(.
)";
// Ends without a newline and completes the first sentence of render's description; kRenderTail
// begins with a space to continue the same paragraph.
constexpr std::string_view kRenderFormats = R"(Runs IN (a WAV file: 8 to 32-bit PCM or float) through the plug-in at the
file's sample rate and writes OUT as WAV (marvex on Windows has no other
formats).)";
// Fills the gap between kEditHead's "in a window of its own " and kEditTail's " and runs the".
constexpr std::string_view kEditScreen = "on the desktop";
// Follows the editor line's "a real drag on a control ". The continuation is indented 15 spaces to
// line up with the check-group descriptions.
constexpr std::string_view kValidatePointer = R"((SendInput: it
               moves the mouse pointer of the desktop))";
// Goes between kValidateTail's "another parent " and kValidateEnd, closing the editor group's
// description.
constexpr std::string_view kValidateNeeds = R"((skipped without an editor))";
#else
// MARVEX_FAMILY_NAMES sits between two raw literals and joins them by adjacent-literal
// concatenation, so it has to expand to a string literal. The Windows text relies on the same
// thing.
constexpr std::string_view kPluginLookup = R"(PLUGIN is a path to a .so file, a short name (below) or a bare file name such
as MarvexVerb.so. Names are looked up in $MARVEX_PLUGIN_PATH (a colon list),
beside the marvex program (../vst and ../lib/vst), $VST_PATH, $LXVST_PATH,
~/.vst, ~/.lxvst, /usr/lib/vst, /usr/local/lib/vst, /usr/lib/lxvst and
/usr/local/lib/lxvst, and in the folders directly inside each (e.g.
/usr/lib/vst/lsp-plugins). Short names: )" MARVEX_FAMILY_NAMES R"(.
)";
// Output format is chosen by OUT's extension here, unlike the Windows text, which allows WAV only.
constexpr std::string_view kRenderFormats = R"(Runs IN (any format libsndfile reads) through the plug-in at the file's sample
rate and writes OUT, whose format follows its extension (.wav, .flac, .aiff,
.ogg, ...).)";
// Same slot in kEdit as the Windows kEditScreen.
constexpr std::string_view kEditScreen = "on the X display";
// Same splice point and 15-space indent as the Windows variant.
constexpr std::string_view kValidatePointer = R"((through XTest: it
               moves the pointer of $DISPLAY))";
// Same position in kValidate as the Windows kValidateNeeds.
constexpr std::string_view kValidateNeeds = R"((needs $DISPLAY; skipped without an editor))";
#endif

// Opens with a newline after kPluginLookup's final newline, leaving one blank line. Exit codes 0,
// 1 and 2 are described here for every command at once.
constexpr std::string_view kGeneralTail = R"(
Programs and parameters are named by index or by name; names match whatever
the case and surrounding spaces.

No command replaces an existing file unless --force (or -y) is given.

Exit status:
  0  success
  1  the work failed: a file or plug-in that cannot be found, read or written,
     a file that exists (without --force), an input at a rate marvex does not
     run, a plug-in that fails
  2  the command line is wrong: an unknown command or option, a missing or
     extra argument, a value out of range, a program, parameter or output
     format that does not exist; nothing was written
)";

// Info has no system-dependent part and is returned as written.
constexpr std::string_view kInfo = R"(usage: marvex info PLUGIN [--program N|NAME] [--set PARAM=VALUE]...

Shows the plug-in's file, names, unique ID, version, inputs and outputs, flags,
VST version, category, capability answers, programs (the current one marked *)
and parameters (index, name, value, display text, unit). --program and --set
are applied first, as for render.
)";

// Ends with a blank line; kRenderFormats starts the description that follows it.
constexpr std::string_view kRenderHead = R"(usage: marvex render PLUGIN IN OUT [options]
       marvex render PLUGIN --demo OUT [options]

)";
// The automatic tail described here (-90 dBFS for 200 ms, longer after an echo gap, up to 5 s
// while awaiting a first response) is what TailWatch's threshold and framesStillNeeded compute, so
// changes to either should keep the two in step.
constexpr std::string_view kRenderTail = R"( With --demo the built-in demo input is rendered instead (8 s of
stereo music). Mono input feeds both plug-in inputs; of more channels the
first two are used. Files at 8000 to 768000 Hz are rendered at their own rate;
marvex does not resample, so other rates are refused. A file whose data ends
before its header says is rendered as far as it goes, with a note.

After the input, the plug-in's tail is rendered until the output has stayed
below -90 dBFS for 200 ms; longer when the output came back by itself after a
longer silence (as a delay's echoes do), and up to 5 s when the plug-in has
not answered the input at all yet; at most 60 s (a note says so when that cut
it).

options:
  --demo               render the built-in demo input (no IN)
  --program N|NAME     select a program by index or name (any case)
  --set PARAM=VALUE    set a parameter (index or name, any case) to a normalized
                       value 0..1, after the program; may be repeated
  --block N            frames per processing call (default 512)
  --tail auto|SECONDS  the tail after the input: auto (default, see above), 0
                       to stop where the input ends, or a fixed length
  --rate HZ            sample rate of the demo input (default 44100)
  --format F           pcm16, pcm24 or float (default: the input's, pcm24 for
                       the demo)
  --write-input FILE   also save the demo input
  --force, -y          replace OUT (and FILE) if they exist
)";

// Demo takes no PLUGIN and is the same on both systems.
constexpr std::string_view kDemo = R"(usage: marvex demo [OUTDIR] [--rate HZ] [--block N] [--tail auto|SECONDS] [--force]

Writes the demo input to OUTDIR/demo-input.wav (OUTDIR defaults to ./out) and
renders it through each plug-in that can be found by short name, with its
first program, to OUTDIR/<name>.wav; prints the peak and RMS level of each.
Plug-ins that are not built are skipped with a note. The tail is rendered as
for 'marvex render'. Files already in OUTDIR are replaced only with --force
(or -y); without it nothing is written.
)";

// Bench options have no system-dependent part.
constexpr std::string_view kBench = R"(usage: marvex bench PLUGIN [options]

Measures processReplacing on a noise-plus-tone input and compares it with a
plain copy of the same buffers through the same loop, over several repetitions.
Reports frames per second, the real-time factor and the cost relative to the
copy, best and median.

options:
  --rate HZ            sample rate (default 44100)
  --block N            frames per processing call (default 512)
  --seconds S          total measuring time (default 2)
  --program N|NAME     select a program first
  --set PARAM=VALUE    set a parameter first; may be repeated
)";

// Stops mid-sentence at the editor group's "a real drag on a control ", where the platform's
// kValidatePointer is inserted.
constexpr std::string_view kValidateHead = R"(usage: marvex validate PLUGIN... [--quick] [--strict] [--only GROUP[,GROUP]]... [options]

Drives each plug-in through the VST 2.x interface the way a careful, demanding
host does and prints one line per check: "PASS  <check>", "WARN  <check>:
<reason>", "FAIL  <check>: <reason>" or "SKIP  <check>: <why>", then a summary
per plug-in and overall. FAIL is a fault (a crash, a memory or protocol
violation, non-finite or wrong output, heap calls on the audio thread, broken
state); WARN is quality (subnormal output, missing or cut texts, only the
deprecated accumulating process). What a plug-in prints is captured per group
and summarised. All the plug-ins named are loaded side by side for the
instance checks. Exit status: 0 when nothing failed, 1 when a check failed (or,
with --strict, warned), 2 for a usage error.

check groups:
  identity     entry and magic, channels, counts, unique ID, texts within their
               buffers, canDo, category, effClose
  programs     selection by index and name, edits kept, out-of-range indices
  parameters   set and read back, texts, NaN, values outside 0..1, tiny values
  processing   22050 to 192000 Hz with blocks of 1 to 8192 frames, long tails,
               oversized blocks, replacing and adding, in place, 0 and
               negative frame counts; outputs finite and free of subnormals
  automation   parameter changes every 32 frames, program and rate changes
  bad-audio    NaN, infinite and huge input, then normal input
  extremes     every program and parameter at 0, 0.5 and 1 from 8000 Hz up
               (output finite, and below +100 dB over the input), state
               surviving a return to 44100 Hz, silence after a rate change,
               clicks in the output of smooth tones and of a slow sine
  realtime     no heap calls while processing (names the first offender)
  instances    instances side by side, 100 create/close cycles, reloading
  threads      processing while other threads change and read settings
  editor       rectangle, open/idle/close cold and warm and while processing,
               repeated cycles; a real drag on a control )";
// Continues the editor group's sentence after kValidatePointer and is followed by kValidateNeeds.
constexpr std::string_view kValidateTail = R"( with the host closing the editor
               or the effect from inside its callbacks; opening again in
               another parent )";
// Begins with a newline to end the editor line, then a blank line before the options.
constexpr std::string_view kValidateEnd = R"(

options:
  --quick        fewer rates and block sizes, shorter runs (a few seconds each)
  --strict       warnings fail the run too
  --only GROUP   run only these groups (comma list; may be repeated)
  --timeout S    time limit for each group's process (default 300 s, 120 s
                 with --quick); a group over it fails the check it was in
  --no-fork      run every group in this process (for debuggers; a crashing
                 or hanging plug-in then ends the run, and its output is not
                 captured)
)";

// The same on both systems.
constexpr std::string_view kScreenshot = R"(usage: marvex screenshot PLUGIN OUT.png [--program N|NAME] [--set PARAM=VALUE]... [--force]

Draws the plug-in's editor in-process, without an X display, and writes it as a
PNG. The plug-in first plays a second and a half of the demo input so that its
meters show a signal. Works for Marvex plug-ins (they answer marvex's drawing
request); others need 'marvex edit' and a screen grab. An existing OUT.png is
replaced only with --force (or -y).
)";

// Ends at "of its own " so that kEditScreen names the screen.
constexpr std::string_view kEditHead = R"(usage: marvex edit PLUGIN [--program N|NAME] [--set PARAM=VALUE]... [--rate HZ]

Opens the plug-in's editor in a window of its own )";
// Begins with a space because kEditScreen ends without one.
constexpr std::string_view kEditTail = R"( and runs the
plug-in on the demo input in real time, looping (nothing is sent to a sound
card), so that meters and read-outs move. The window takes the size the editor
gives once open, and follows it when the editor asks for another. Close the
window (or press Ctrl-C) to end.

options:
  --rate HZ            sample rate the plug-in runs at (default 44100)
)";

// Shortest text, returned for "help help".
constexpr std::string_view kHelp = R"(usage: marvex help [COMMAND]
)";

// The texts put together from their parts, once.
const std::string kGeneral = std::string(kGeneralHead) + std::string(kPluginLookup) + std::string(kGeneralTail);
// Head, then the system's formats sentence, then the shared tail; the literal pieces carry all the
// spacing.
const std::string kRender = std::string(kRenderHead) + std::string(kRenderFormats) + std::string(kRenderTail);
// Five pieces in this order: head, pointer note, tail, needs note, options.
const std::string kValidate = std::string(kValidateHead) + std::string(kValidatePointer) +
                              std::string(kValidateTail) + std::string(kValidateNeeds) + std::string(kValidateEnd);
// Head, screen phrase, tail.
const std::string kEdit = std::string(kEditHead) + std::string(kEditScreen) + std::string(kEditTail);

}  // namespace

// View into kGeneral, valid for the rest of the run.
std::string_view generalUsage() { return kGeneral; }

// Matches exactly and with case; "Render" or " render" gets nothing.
std::string_view commandUsage(std::string_view command) {
    if (command == "info") return kInfo;
    if (command == "render") return kRender;
    if (command == "demo") return kDemo;
    if (command == "bench") return kBench;
    if (command == "validate") return kValidate;
    if (command == "screenshot") return kScreenshot;
    if (command == "edit") return kEdit;
    if (command == "help") return kHelp;
    // Every text above is non-empty, so an empty view alone means there is no such command.
    return {};
}

// Text should carry no trailing newline; the "marvex: note: " prefix and the newline are added
// here, and stderr is unbuffered by default, so the note appears at once.
void printNote(const std::string& text) { std::fprintf(stderr, "marvex: note: %s\n", text.c_str()); }
