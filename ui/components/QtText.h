// SPDX-License-Identifier: Apache-2.0
#pragma once
// Between the engine's UTF-8 strings and Qt's: the engine keeps std::string paths and texts,
// the widgets QString.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace tw::ui {

inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QStringList Q(const std::vector<std::string>& texts) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) out << Q(text);
    return out;
}

inline std::string S(const QString& text) {
    return text.toStdString();
}

inline std::vector<std::string> S(const QStringList& texts) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) out.push_back(text.toStdString());
    return out;
}

}  // namespace tw::ui
