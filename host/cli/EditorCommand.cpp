/*
 * Runs the editor subcommand, which either saves a screenshot of the plug-in's editor window as a
 * PNG or stress-tests opening and closing it. It checks the options, then opens the X display and
 * creates the window-manager atoms before any plug-in is loaded. It applies any UI scale and theme
 * and processes one block of silence through a prepared BlockRenderer. The --cycles path hands
 * that renderer to stressEditor. The --png path shows the editor, polls screen grabs until the
 * window has painted, closes the editor and writes the pixels through a temporary file.
 */
#include "host/BlockRenderer.h"
#include "host/OutputFile.h"
#include "host/cli/Arguments.h"
#include "host/cli/CommandSupport.h"
#include "host/cli/EditorStress.h"
#include "host/cli/ScreenGrab.h"
#include "host/cli/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Zorv::Host
{
namespace
{
// With 100 ms steps, a grab can be returned from the sixth step on, about 0.6 s after the window
// shows, and polling gives up after about 10 s of pumping.
constexpr int settleSteps = 5;    // grabs before the first comparison
constexpr int maximumSteps = 100; // then take what is there
constexpr int stepMilliseconds = 100;

bool setFrameworkChoice (HostedPlugin& plugin, const juce::String& id, double value, CommandError& error)
{
    // When resolveSetting gives no setting, its reason is left in error and nothing is applied.
    const auto setting = resolveSetting (plugin.instance(), {id, value}, error.message);
    if (setting)
        setting->apply();
    return setting.has_value();
}

// Waits until two grabs a step apart are the same and show more than one
// colour: the editor and whatever it embeds have painted. An editor that keeps
// moving is taken as it last showed itself; one that never shows anything but
// a single colour has not painted.
std::optional<Pixels> waitForPaintedWindow (ScreenGrab& screen, unsigned long window)
{
    std::optional<Pixels> previous;
    for (int step = 0; step < maximumSteps; ++step)
    {
        pumpMessages (stepMilliseconds);
        auto current = screen.grab (window);
        // A failed grab leaves current empty, and that then empties previous, so a match needs two
        // successful grabs in a row.
        if (step >= settleSteps && current && previous && *current == *previous && !current->isUniform())
            return current;
        previous = std::move (current);
    }
    // When the step limit is reached, the last grab is taken if it shows more than one colour.
    if (previous && !previous->isUniform())
        return previous;
    return std::nullopt;
}

bool writePng (const Pixels& pixels, const juce::File& file, juce::String& error)
{
    juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            // The pixels are packed row by row, three bytes each: at width 4, pixel (2, 1) starts
            // at byte (1 * 4 + 2) * 3 = 18.
            const auto* rgb = &pixels.rgb[((size_t)y * (size_t)pixels.width + (size_t)x) * 3];
            image.setPixelAt (x, y, juce::Colour (rgb[0], rgb[1], rgb[2]));
        }
    // replaceFile hands the lambda a temporary file to write the image to; the lambda returns
    // false, with error set, when the open or the encoding fails.
    return replaceFile (
        file,
        [&] (const juce::File& temporary)
        {
            juce::FileOutputStream stream (temporary);
            if (stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream))
                return true;
            error = "cannot write " + file.getFullPathName();
            return false;
        },
        error);
}
} // namespace

ExitCode editorCommand (const juce::StringArray& words, CommandError& error)
{
    const auto arguments = Arguments::parse (words, {"png", "cycles", "scale", "theme"}, error.message);
    if (!arguments)
        return exitUsage;
    if (arguments->positional().size() != 1)
        return fail (error, "editor needs one plug-in (a .vst3 bundle or lv2:URI)", exitUsage);
    // Equal answers mean that both or neither were given, and exactly one is required.
    if (arguments->has ("png") == arguments->has ("cycles"))
        return fail (error, "editor needs either --png or --cycles", exitUsage);
    // cycles is parsed even for --png, where its fallback of 1 goes unused.
    const auto cycles = arguments->integer ("cycles", 1, 1, 100000, error.message);
    if (!cycles)
        return exitUsage;
    const auto scale = arguments->integer ("scale", 100, 50, 200, error.message);
    if (!scale)
        return exitUsage;
    // The range check already limits scale to 50 to 200, so this step leaves only the seven
    // multiples of 25.
    if (*scale % 25 != 0)
        return fail (error, "--scale must be one of 50, 75, 100, 125, 150, 175, 200", exitUsage);
    const auto themeName = arguments->value ("theme");
    if (arguments->has ("theme") && themeName != "Light" && themeName != "Dark")
        return fail (error, "--theme must be Light or Dark", exitUsage);

    // Before any plug-in is loaded: JUCE looks the window-manager atoms up
    // once, when its windowing starts, in the plug-in's copy as in ours.
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == '\0')
        return fail (error, "no X display: set DISPLAY, or run under scripts/with-xvfb.sh", exitFailure);
    ScreenGrab screen;
    if (!screen.isOpen())
        return fail (error, juce::String ("cannot open X display ") + display, exitFailure);
    createWindowManagerAtoms();

    auto plugin = loadPlugin (arguments->positional()[0], error);
    if (plugin == nullptr)
        return exitFailure;
    // Scale and theme are set only when given. The scale goes in as its percentage, and the theme
    // choice maps Light to 0 and Dark to 1.
    if ((arguments->has ("scale") && !setFrameworkChoice (*plugin, "UI_Scale", *scale, error)) ||
        (arguments->has ("theme") &&
         !setFrameworkChoice (*plugin, "Theme", themeName == "Dark" ? 1 : 0, error)))
        return exitFailure;

    // One block of silence, as a DAW would run, so the processor has taken the settings.
    const int channels = std::clamp (plugin->instance().getMainBusNumOutputChannels(), 1, 2);
    // The clamped channel count runs a plug-in with no main outputs on 1 channel and one with six
    // on 2. The renderer stays prepared at 48 kHz in 512-sample blocks, as stressEditor requires.
    BlockRenderer renderer (plugin->instance());
    if (!renderer.prepare (48000.0, 512, channels, error.message))
        return exitFailure;
    juce::AudioBuffer<float> silence (channels, 512);
    silence.clear();
    renderer.process (silence, nullptr);

    if (arguments->has ("cycles"))
    {
        const auto figures = stressEditor (*plugin, renderer, *cycles, error.message);
        if (!figures)
            return exitFailure;
        std::printf ("editor: %d cycles, %d parameters set %lld times, %lld blocks processed\n",
                     figures->cycles, figures->parameters, (long long)figures->parameterChanges,
                     (long long)figures->blocks);
        std::fflush (stdout);
        return exitOk;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->instance().createEditorIfNeeded());
    if (editor == nullptr)
        return fail (error, "the plug-in has no editor", exitFailure);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);

    // Without a peer there is no window to grab; otherwise the peer's native handle is used as the
    // X window id.
    auto* peer = editor->getPeer();
    const auto pixels =
        peer == nullptr
            ? std::nullopt
            : waitForPaintedWindow (screen, (unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle());
    // Deleting the editor detaches the plug-in's view before its window goes.
    editor.reset();
    // The editor has been deleted by this point, whether or not the window painted.
    if (!pixels)
        return fail (error, "the editor window did not paint", exitFailure);

    // A relative --png path resolves against the working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments->value ("png"));
    if (!writePng (*pixels, file, error.message))
        return exitFailure;
    std::printf ("editor: %d x %d pixels saved to %s\n", pixels->width, pixels->height,
                 file.getFullPathName().toRawUTF8());
    std::fflush (stdout);
    return exitOk;
}
} // namespace Zorv::Host
