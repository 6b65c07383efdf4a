// Writes one kind of user file through the studio's own writer and, when asked, kills itself
// with SIGKILL just before the chosen step of that write. The steps are the calls that put
// bytes into a file, sync one or rename one; the linker routes them through the wraps below,
// so the kill lands at the same point on every run.
//
// Usage: file-writer-child <kind> <target file> <old|new> <step to die at, 0 for none>
// Exit codes: 0 written, 1 the writer failed, 2 bad command line.

#include "common/atomic-text-file.h"
#include "recording/vocal-bank-wav.h"
#include "instrument-service/plugin-scan.h"
#include "instrument-service/render-job.h"
#include "instrument-service/replacement-wav.h"
#include "instruments/test-fonts.h"
#include "online/chart-store.h"
#include "project/project-folder.h"
#include "style/user-prefs.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
long stepsLeft = 0;

// Regular files only: what the sanitizers or the standard streams write is not counted.
bool isRegularFile(int descriptor)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

void dieWhenThisIsTheStep()
{
    if (stepsLeft > 0 && --stepsLeft == 0)
        ::raise(SIGKILL);
}
} // namespace

extern "C"
{
ssize_t __real_write(int descriptor, const void* data, size_t size);
ssize_t __real_pwrite(int descriptor, const void* data, size_t size, off_t offset);
ssize_t __real_pwrite64(int descriptor, const void* data, size_t size, off_t offset);
int __real_fsync(int descriptor);
int __real_rename(const char* from, const char* to);

ssize_t __wrap_write(int descriptor, const void* data, size_t size)
{
    if (isRegularFile(descriptor))
        dieWhenThisIsTheStep();
    return __real_write(descriptor, data, size);
}

ssize_t __wrap_pwrite(int descriptor, const void* data, size_t size, off_t offset)
{
    if (isRegularFile(descriptor))
        dieWhenThisIsTheStep();
    return __real_pwrite(descriptor, data, size, offset);
}

ssize_t __wrap_pwrite64(int descriptor, const void* data, size_t size, off_t offset)
{
    if (isRegularFile(descriptor))
        dieWhenThisIsTheStep();
    return __real_pwrite64(descriptor, data, size, offset);
}

int __wrap_fsync(int descriptor)
{
    dieWhenThisIsTheStep();
    return __real_fsync(descriptor);
}

int __wrap_rename(const char* from, const char* to)
{
    dieWhenThisIsTheStep();
    return __real_rename(from, to);
}
}

namespace
{
// Content large enough to take several write calls, and different in size between the
// old and the new version, so that any mix of the two would show.
int sizeFor(bool newVersion, int oldSize)
{
    return newVersion ? oldSize * 3 : oldSize;
}

juce::AudioBuffer<float> ramp(int channels, int frames, float step)
{
    juce::AudioBuffer<float> audio(channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        for (int frame = 0; frame < frames; ++frame)
            audio.setSample(channel, frame, std::fmod(static_cast<float>(frame) * step, 1.0f) - 0.5f);
    return audio;
}

juce::String numberedLines(int count)
{
    juce::String text;
    for (int line = 0; line < count; ++line)
        text << "line " << line << " of the saved text\n";
    return text;
}

using Writer = std::function<bool(const juce::File&, bool newVersion)>;

struct Kind
{
    std::string_view name;
    Writer write;
};

const Kind kKinds[] = {
    { "text",
      [](const juce::File& target, bool newVersion) {
          return atomicfile::replaceText(target, numberedLines(sizeFor(newVersion, 1500)));
      } },
    { "charts",
      [](const juce::File& target, bool newVersion) {
          std::vector<ChartHit> hits;
          for (int rank = 1; rank <= sizeFor(newVersion, 300); ++rank)
              hits.push_back({ "Song " + juce::String(rank), "Artist " + juce::String(rank), "US", "", "pop",
                               "test", "2024-01-01", rank });
          return ChartStore(target).storeRefresh(hits, {}, newVersion ? 1700000000002 : 1700000000001);
      } },
    { "user-prefs",
      [](const juce::File& target, bool newVersion) {
          UserPrefs prefs;
          for (int word = 0; word < (newVersion ? kMaximumPrefsWords : 3); ++word)
              prefs.genres["genre" + juce::String(word)] = word + 1;
          prefs.samples = newVersion ? 9 : 1;
          return saveUserPrefs(prefs, target);
      } },
    { "soundfont",
      [](const juce::File& target, bool newVersion) {
          test_fonts::Options options;
          options.lengthFrames = sizeFor(newVersion, 30000);
          juce::String error;
          return sf2::writeFontFile(test_fonts::sineFont(options), target, error);
      } },
    { "vocal-take",
      [](const juce::File& target, bool newVersion) {
          return writeTakeWavFile(ramp(1, sizeFor(newVersion, 25000), newVersion ? 0.01f : 0.02f), 48000.0, target);
      } },
    { "rendered-part",
      [](const juce::File& target, bool newVersion) {
          return writeReplacementWav(target, ramp(2, sizeFor(newVersion, 12000), newVersion ? 0.01f : 0.02f), 44100.0);
      } },
    { "plugin-state",
      [](const juce::File& target, bool newVersion) {
          juce::MemoryBlock state(static_cast<size_t>(sizeFor(newVersion, 40000)), true);
          state[0] = newVersion ? 'n' : 'o';
          return target.getFileName() == "plugin-state.txt"
                 && writePluginStateFile(target.getParentDirectory(), state);
      } },
    { "project",
      // The target names the project folder; the old project has two short takes, the new one
      // eight long ones, so that its save takes a few hundred write, sync and rename steps.
      [](const juce::File& target, bool newVersion) {
          juce::ValueTree document(projectfolder::kRootType);
          document.setProperty("version", 2, nullptr);
          document.setProperty("lyrics", numberedLines(sizeFor(newVersion, 200)), nullptr);
          const int takes = newVersion ? 8 : 2;
          document.setProperty("numVocals", takes, nullptr);
          std::vector<projectfolder::TakeToSave> toSave;
          for (int slot = 0; slot < takes; ++slot)
              toSave.push_back({ slot, [slot, newVersion](const juce::File& file) {
                                    return writeTakeWavFile(ramp(1, (newVersion ? 170000 : 9000) + slot,
                                                                 newVersion ? 0.01f : 0.02f),
                                                            48000.0, file);
                                } });
          return projectfolder::save(target, document, toSave);
      } },
    { "plugin-scan",
      [](const juce::File& target, bool newVersion) {
          juce::Array<juce::PluginDescription> plugins;
          for (int index = 0; index < sizeFor(newVersion, 60); ++index)
          {
              juce::PluginDescription description;
              description.name = "Plug-in " + juce::String(index);
              description.pluginFormatName = "VST3";
              description.fileOrIdentifier = "/plug-ins/" + description.name + ".vst3";
              description.isInstrument = true;
              plugins.add(description);
          }
          return writePluginsDocument(*makePluginsDocument(plugins), target);
      } },
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const std::string_view kindName = argv[1];
    const juce::File target { juce::String(juce::CharPointer_UTF8(argv[2])) };
    const std::string_view version = argv[3];
    if (version != "old" && version != "new")
        return 2;

    for (const auto& kind : kKinds)
    {
        if (kind.name != kindName)
            continue;
        stepsLeft = std::atol(argv[4]);
        return kind.write(target, version == "new") ? 0 : 1;
    }
    return 2;
}
