#include "settings/Preferences.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

#if defined(Q_OS_UNIX)
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::preferences {

namespace {

// The file is a few hundred bytes; anything far larger is not ours. The cap
// also bounds the XML reader's work: it compares each attribute of an element
// with those before it, so a file of attributes costs the square of its size.
constexpr qint64 kMaxFileBytes = 64 * 1024;

QString YesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

bool IsYes(const QString& text) { return text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0; }

// The first four comma-separated fields of windPos, missing ones empty.
QString FourFields(const QString& windPos) {
    QStringList fields = windPos.split(QLatin1Char(','));
    while (fields.size() < 4) fields << QString();
    return fields.mid(0, 4).join(QLatin1Char(','));
}

// One child element of the document element: its name and the value of
// its first child node.
struct Setting {
    QString name;
    QString value;
};

// The child elements of the document element, in document order, each with
// the value of its first child node as the document model gives it: the
// whole text of a text node (white space included), the text of a CDATA
// section or a comment, the data of a processing instruction, and empty for
// an element or when there is no child. None when the document is not
// well-formed, has no element, or has a document type declaration (the file
// never has one, so no entity of any kind, internal or external, is ever
// expanded).
std::optional<std::vector<Setting>> ReadSettings(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    std::vector<Setting> settings;
    int depth = 0;
    bool sawElement = false;
    bool pending = false;  // a setting whose first child is still to come
    bool inText = false;   // its first child is a text node, read so far
    QString text;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) return std::nullopt;
        if (token == QXmlStreamReader::Invalid) break;
        if (pending) {
            const bool plainText = token == QXmlStreamReader::Characters && !reader.isCDATA();
            if (plainText) {
                text += reader.text();
                inText = true;
                continue;
            }
            QString value = text;
            if (!inText) {
                if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::Comment)
                    value = reader.text().toString();
                else if (token == QXmlStreamReader::ProcessingInstruction)
                    value = reader.processingInstructionData().toString();
            }
            settings.back().value = value;
            pending = false;
        }
        if (token == QXmlStreamReader::StartElement) {
            sawElement = true;
            if (++depth == 2) {
                settings.push_back({reader.name().toString(), QString()});
                pending = true;
                inText = false;
                text.clear();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reader.hasError() || !sawElement) return std::nullopt;
    return settings;
}

void Apply(const QString& name, const QString& value, Settings& settings) {
    const auto is = [&name](QLatin1String wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; };
    if (is(QLatin1String("BBcode")))
        settings.bbcode = IsYes(value);
    else if (is(QLatin1String("AutoCut")))
        settings.autoCut = IsYes(value);
    else if (is(QLatin1String("AutoQuit")))
        settings.autoQuit = IsYes(value);
    else if (is(QLatin1String("URLstate")))
        settings.url = IsYes(value);
    else if (is(QLatin1String("URLimage")))
        settings.urlImage = value;
    else if (is(QLatin1String("windPos")))
        settings.windPos = value;
}

QByteArray PreferencesXml(const Settings& settings) {
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("root"));
    document.appendChild(root);
    const auto add = [&](const QString& name, const QString& text) {
        QDomElement element = document.createElement(name);
        element.appendChild(document.createTextNode(text));
        root.appendChild(element);
    };
    add(QStringLiteral("BBcode"), YesNo(settings.bbcode));
    add(QStringLiteral("AutoCut"), YesNo(settings.autoCut));
    add(QStringLiteral("AutoQuit"), YesNo(settings.autoQuit));
    add(QStringLiteral("URLstate"), YesNo(settings.url));
    add(QStringLiteral("URLimage"), settings.urlImage);
    add(QStringLiteral("windPos"), FourFields(settings.windPos));
    // No indentation: nothing between the elements.
    return document.toByteArray(-1);
}

// True when path names a regular file that holds exactly these bytes. Reads
// at most one byte more than them, and never waits: a named pipe or a device
// in the file's place is simply not the same.
bool HoldsExactly(const QString& path, const QByteArray& bytes) {
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == bytes.size();
    if (same) {
        // One byte of room to see a file that grew since fstat.
        QByteArray held(bytes.size() + 1, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < held.size()) {
            const ssize_t n = ::read(fd, held.data() + got, static_cast<std::size_t>(held.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        same = got == bytes.size() && QByteArrayView(held.constData(), got) == bytes;
    }
    ::close(fd);
    return same;
#else
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size()) return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(bytes.size() + 1) == bytes;
#endif
}

// The settings that the file at path holds, or none when the program does
// not take the file: not a regular file, larger than any preferences file,
// unreadable, or not a document ReadSettings takes.
std::optional<std::vector<Setting>> LoadSettings(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileBytes) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
    return ReadSettings(bytes);
}

// The file that a write of the settings replaces: the file of that name, or,
// when the name is a symbolic link, the regular file of the user's that it
// leads to (the link stays a link, as dotfile managers expect). None for
// anything else in the file's place: a folder, a named pipe, a device, a
// socket, or a link to one of them, to nothing, round in a loop or to
// another user's file. Those are left as they are.
std::optional<QString> ReplacedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymbolicLink()) {
        if (!info.exists() || info.isFile()) return path;
        return std::nullopt;
    }
    const QString target = info.canonicalFilePath();
    if (target.isEmpty()) return std::nullopt;
    const QFileInfo targetInfo(target);
    if (!targetInfo.isFile()) return std::nullopt;
#if defined(Q_OS_UNIX)
    if (targetInfo.ownerId() != ::geteuid()) return std::nullopt;
#endif
    return target;
}

// True when both names are regular files with the same bytes.
bool SameBytes(const QString& a, const QString& b) {
    QFile one(a);
    QFile other(b);
    if (!QFileInfo(a).isFile() || !QFileInfo(b).isFile() || one.size() != other.size()) return false;
    if (!one.open(QIODevice::ReadOnly) || !other.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kChunk = 64 * 1024;
    while (!one.atEnd()) {
        const QByteArray chunk = one.read(kChunk);
        if (chunk.isEmpty() || other.read(kChunk) != chunk) return false;
    }
    return other.atEnd();
}

// A copy kept of a file that the program does not take (a hand-edited file
// with a document type or a long comment still holds the user's address):
// beside it, under its name with ".unread", or ".unread-2" and on when that
// name holds another file. A copy that holds the same bytes is not made
// twice.
struct KeptCopy {
    enum class Way { None, AlreadyThere, SecondName, Moved };
    Way way = Way::None;
    QString path;
};

constexpr int kMaxKeptCopies = 99;

KeptCopy KeepAside(const QString& file) {
    for (int n = 1; n <= kMaxKeptCopies; ++n) {
        const QString name = file + QStringLiteral(".unread") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QFileInfo there(name);
        if (there.exists() || there.isSymbolicLink()) {
            if (SameBytes(file, name)) return {KeptCopy::Way::AlreadyThere, name};
            continue;
        }
#if defined(Q_OS_UNIX)
        // A second name for the file: it stays in its place, whole, until
        // the new file replaces it.
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0)
            return {KeptCopy::Way::SecondName, name};
        if (errno == EEXIST) continue;
#endif
        // Where a file cannot have two names: moved aside (never over
        // another file).
        if (QFile::rename(file, name)) return {KeptCopy::Way::Moved, name};
        if (!QFileInfo(name).exists()) return {};
    }
    return {};
}

// Syncs the folder's entries to the disc, so that the rename that put the
// new file in place survives a crash of the machine as the file's bytes do.
void SyncFolder(const QString& folder) {
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(folder);
#endif
}

// After a failed write: the file is as it was, and no copy is left of it.
void UndoKeep(const KeptCopy& kept, const QString& file) {
    if (kept.way == KeptCopy::Way::SecondName)
        QFile::remove(kept.path);
    else if (kept.way == KeptCopy::Way::Moved)
        QFile::rename(kept.path, file);
}

}  // namespace

QString PreferencesFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty()) return {};
    return QDir(folder).filePath(QStringLiteral("Velmora.plist"));
}

LoadOutcome LoadPreferences(const QString& path, Settings& settings) {
    if (path.isEmpty()) return LoadOutcome::NoPlace;
    if (!QFileInfo::exists(path)) {
        return StorePreferences(settings, path) ? LoadOutcome::Created : LoadOutcome::NotCreated;
    }
    // A file that is not taken leaves the settings; the next write keeps a
    // copy of it before it replaces it.
    const std::optional<std::vector<Setting>> read = LoadSettings(path);
    if (!read) return LoadOutcome::NotTaken;
    for (const auto& [name, value] : *read) Apply(name, value, settings);
    return LoadOutcome::Read;
}

bool StorePreferences(const Settings& settings, const QString& path) {
    if (path.isEmpty()) return true;
    const std::optional<QString> replaced = ReplacedFile(path);
    if (!replaced) return false;
    const QString& file = *replaced;
    const QByteArray xml = PreferencesXml(settings);
    // A write that changes nothing: the file already holds these settings,
    // and stays as it is. Rewriting it would only make the program wait for the
    // disc (the replace below syncs the new file before renaming it).
    if (HoldsExactly(file, xml)) return true;
    QDir().mkpath(QFileInfo(file).absolutePath());

    // A file that the start did not take is kept before it is replaced; one
    // that cannot be kept is not replaced either.
    KeptCopy kept;
    const QFileInfo old(file);
    if (old.isFile() && old.size() > 0 && !LoadSettings(file)) {
        kept = KeepAside(file);
        if (kept.way == KeptCopy::Way::None) return false;
    }

    // Written beside the file, synced, then renamed over it: a failed or
    // interrupted write leaves the previous file whole.
    // Unbuffered, so that a short write (full disc, size limit) shows in
    // write() itself: QSaveFile's commit does not see errors of its buffer.
    QSaveFile saved(file);
    const bool written = saved.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && saved.write(xml) == xml.size() &&
                         saved.error() == QFileDevice::NoError;
    if (!written) saved.cancelWriting();
    if (!written || !saved.commit()) {
        UndoKeep(kept, file);
        return false;
    }
    SyncFolder(QFileInfo(file).absolutePath());
    // No type and creator codes here: the file is known by its name.
    return true;
}

}  // namespace velmora::preferences
