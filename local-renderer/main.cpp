// VELTOR Local Renderer: the studio's own renderer behind the local renderer's scripts.
//
//   "VELTOR Local Renderer" render <request.json> <take folder> [--progress-fd N] [--parent PID]
//
// Composes the request with the studio's composer and renders the take into the folder (see
// take-render.h). Progress goes to the descriptor N as lines "status <text>" and "log <text>",
// a failure as "error <text>". With --parent the renderer ends as soon as that process does,
// so a killed script never leaves a render running. Exit codes: 0 done, 1 failed, 2 bad
// command line.
#include "common/guarded-json.h"
#include "local-renderer/render-job.h"
#include "local-renderer/take-render.h"

#include <cstdio>
#include <exception>
#include <new>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
int progressDescriptor = -1;

void sendLine(const char* kind, const juce::String& text)
{
    if (progressDescriptor < 0)
        return;
    const auto line = (juce::String(kind) + " " + text.replaceCharacters("\r\n", "  ") + "\n").toStdString();
    size_t written = 0;
    while (written < line.size())
    {
        const auto result = ::write(progressDescriptor, line.data() + written, line.size() - written);
        if (result <= 0)
            return;
        written += (size_t) result;
    }
}

int fail(const juce::String& message)
{
    sendLine("error", message);
    std::fprintf(stderr, "%s\n", message.toRawUTF8());
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: \"VELTOR Local Renderer\" render <request.json> <take folder> [--progress-fd N] [--parent PID]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || juce::String(argv[1]) != "render" || argc % 2 != 0)
        return usage();
    for (int index = 4; index + 1 < argc; index += 2)
    {
        const juce::String option(argv[index]);
        const juce::String value(argv[index + 1]);
        if (!value.containsOnly("0123456789") || value.isEmpty())
            return usage();
        if (option == "--progress-fd")
            progressDescriptor = value.getIntValue();
        else if (option == "--parent")
        {
            // Linux: the renderer gets SIGKILL when the script that started it goes; a script
            // that went before this line was reached is seen as a changed parent.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != (pid_t) value.getIntValue())
                return 1;
        }
        else
            return usage();
    }
    // The composer and the kits talk on the standard output; the progress descriptor carries
    // the renderer's own lines.
    std::fclose(stdin);

    const juce::File requestFile = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
    const juce::File takeFolder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[3]);
    if (!takeFolder.isDirectory())
        return fail("The take folder does not exist: " + takeFolder.getFullPathName());
    juce::var request;
    if (const auto read = guardedjson::readFile(requestFile, request, 1024 * 1024); read.failed())
        return fail("Cannot read " + requestFile.getFullPathName() + ": " + read.getErrorMessage());
    juce::String problem;
    const auto job = readRenderJob(request, problem);
    if (!job)
        return fail(problem);
    try
    {
        const auto message = takerender::renderTake(*job, takeFolder,
                                                    { [](const juce::String& text) { sendLine("status", text); },
                                                      [](const juce::String& text) { sendLine("log", text); } });
        return message.isEmpty() ? 0 : fail(message);
    }
    catch (const std::bad_alloc&)
    {
        return fail("Not enough memory to render this take.");
    }
    catch (const std::exception& problemThrown)
    {
        return fail(juce::String("The render stopped: ") + problemThrown.what());
    }
}
