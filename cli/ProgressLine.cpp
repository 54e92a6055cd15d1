#include "ProgressLine.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>

namespace orlabrix::cli {

ProgressLine::~ProgressLine()
{
    if (m_width > 0)
        std::fprintf(stderr, "\r%*s\r", m_width, "");
    std::fflush(stderr);
}

void ProgressLine::show(const QString& what, double done)
{
    const int percent = static_cast<int>(done * 100);
    if (what == m_what && percent == m_percent)
        return;
    m_what = what;
    m_percent = percent;
    const QByteArray text = QStringLiteral("orlabrix: %1 %2%").arg(what).arg(percent, 3).toUtf8();
    m_width = std::max(m_width, static_cast<int>(text.size()));
    std::fprintf(stderr, "\r%s", text.constData());
    std::fflush(stderr);
}

} // namespace orlabrix::cli
