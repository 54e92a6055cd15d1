#include "core/ProgressLine.h"

#include "core/Output.h"
#include "platform/Console.h"

#include <QByteArray>

#include <algorithm>

namespace orlabrix::cli {

ProgressLine::~ProgressLine()
{
    wipe();
}

void ProgressLine::wipe()
{
    if (m_percent < 0)
        return;
    if (m_width > 0)
        writeText(stderr, '\r' + QByteArray(m_width, ' ') + '\r');
    m_percent = -1;
}

void ProgressLine::show(const QString& what, double done)
{
    const int percent = static_cast<int>(done * 100);
    if (what == m_what && percent == m_percent)
        return;
    m_what = what;
    m_percent = percent;
    // The package's path is in what.
    const QByteArray text = QStringLiteral("orlabrix: %1 %2%").arg(withControlsEscaped(what)).arg(percent, 3).toUtf8();
    // Its bytes are at least as many as the columns it takes, wide characters too.
    m_width = std::max(m_width, static_cast<int>(text.size()));
    writeText(stderr, '\r' + text);
}

} // namespace orlabrix::cli
