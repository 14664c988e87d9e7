/*
 * Replaces a file by having a caller write a temporary sibling that is then renamed over the
 * target. replaceFile runs canReplace again itself, so a target that became a non-regular file
 * after an early check is still refused. replaceFileWithData supplies a writer that stores a
 * memory block.
 */
#include "host/OutputFile.h"

#include <sys/stat.h>

namespace Zorv::Host
{
namespace
{
// lstat, so that a link counts as what it is and not as its target.
bool existsAsSomethingElseThanAFile (const juce::File& file)
{
    struct stat status
    {
    };
    // A missing path fails lstat and passes, so a new file may be created, while a symbolic link
    // is refused even when it points to a regular file.
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && !S_ISREG (status.st_mode);
}
} // namespace

bool canReplace (const juce::File& target, juce::String& error)
{
    const auto path = target.getFullPathName();
    if (existsAsSomethingElseThanAFile (target))
    {
        error = "will not replace " + path + ": it is not a regular file";
        return false;
    }
    if (!target.getParentDirectory().isDirectory())
    {
        error = "cannot write " + path + ": no such folder";
        return false;
    }
    return true;
}

bool replaceFile (const juce::File& target, const std::function<bool (const juce::File&)>& write,
                  juce::String& error)
{
    if (!canReplace (target, error))
        return false;

    // TemporaryFile creates its file in the target's folder and deletes it when it goes out of
    // scope, so a failed write leaves no stray file.
    juce::TemporaryFile temporary (target);
    // A failing writer has already set error; the target is untouched.
    if (!write (temporary.getFile()))
        return false;
    // A rename, which refuses a directory that appeared since the check.
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    return true;
}

bool replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data, juce::String& error)
{
    return replaceFile (
        target,
        [&] (const juce::File& temporary)
        {
            if (temporary.replaceWithData (data.getData(), data.getSize()))
                return true;
            // Filled here because replaceFile leaves the reason for a failed write to the writer.
            error = "cannot write " + target.getFullPathName();
            return false;
        },
        error);
}
} // namespace Zorv::Host
