#include "ReadFault.h"

#include <orlabrix/KraZipUtils.h>

#include <QRandomGenerator>

using namespace orlabrix;
using namespace orlabrix::test;

const QStringList ReadFault::operations{QStringLiteral("category"), QStringLiteral("family-xml"),
                                        QStringLiteral("app-info")};

namespace {

// Hexadecimal text: it compresses to about half, so that reading an entry takes many
// reads of the package.
QByteArray hexText(QRandomGenerator& random, int length)
{
    QVector<quint32> words((length + 7) / 8);
    random.fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), words.size() * 4).toHex().left(length);
}

QByteArray utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toUtf8();
}

} // namespace

ReadFault::Version ReadFault::makeVersion(const QString& path, int seed, int documentBytes, int fillerEntries)
{
    QRandomGenerator random(static_cast<quint32>(seed));
    Version version;
    version.path = path;
    version.guid = QByteArrayLiteral("{%1-0000-4000-8000-00000000000%2}")
                       .replace("%1", QByteArray::number(seed * 1111, 16).rightJustified(8, '0'))
                       .replace("%2", QByteArray::number(seed % 10));
    version.familyXml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<family><category GUID=\"" + version.guid + "\"/>\n";
    // Appending reserves only what each step needs: room for all of it saves a copy a line.
    version.familyXml.reserve(documentBytes + 256);
    for (int i = 0; version.familyXml.size() < documentBytes; ++i)
        version.familyXml += "<param id=\"" + QByteArray::number(i) + "\" value=\"" + hexText(random, 100) + "\"/>\n";
    version.familyXml += "</family>\n";
    const QByteArray name = "App-" + QByteArray::number(seed);
    const QByteArray appVersion = QByteArray::number(seed) + ".0";
    const QByteArray editor = "1." + QByteArray::number(seed);
    const QByteArray editorXml = "<v><Padding>" + hexText(random, documentBytes) + "</Padding><ProjectAppName>" + name
                                 + "</ProjectAppName><ProjectAppVersion>" + appVersion
                                 + "</ProjectAppVersion><ComponentEditorVersion>" + editor
                                 + "</ComponentEditorVersion></v>\n";
    version.appInfo = name + '\n' + appVersion + '\n' + editor + '\n';

    QVector<ZipEntry> entries;
    const auto addFillers = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            entries.push_back({QStringLiteral("Models/part-%1.txt").arg(i, 4, 10, QLatin1Char('0')),
                               hexText(random, 8192 + static_cast<int>(random.bounded(16384)))});
    };
    addFillers(0, fillerEntries / 2);
    entries.push_back({QStringLiteral("CustomData/"), QByteArray()});
    entries.push_back({familyParametersEntry, version.familyXml});
    entries.push_back({editorVersionEntry, editorXml});
    addFillers(fillerEntries / 2, fillerEntries);
    writeZip(path, entries);
    return version;
}

QByteArray ReadFault::answer(const QString& operation, const Version& version)
{
    if (operation == QLatin1String("category"))
        return version.guid;
    if (operation == QLatin1String("family-xml"))
        return version.familyXml;
    return version.appInfo;
}

QByteArray ReadFault::callHere(const QString& operation, const QString& package)
{
    if (operation == QLatin1String("category"))
        return utf8(KraZipUtils::GetCategoryGuid(wide(package)));
    if (operation == QLatin1String("family-xml"))
        return QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(wide(package)));
    std::wstring name;
    std::wstring version;
    std::wstring editor;
    KraZipUtils::GetProjectAppInfo(wide(package), name, version, editor);
    if (name.empty() && version.empty() && editor.empty())
        return QByteArray();
    return utf8(name) + '\n' + utf8(version) + '\n' + utf8(editor) + '\n';
}
