#pragma once

#include <QString>

// The maker's web site: the About window's link, the Help menu's two entries, and where the update offer
// sends the user to read about an update.
namespace MakerSite {

inline const QString Name = QStringLiteral("Sambrel Website");
inline const QString Address = QStringLiteral("https://www.sambrel.example/");
inline const QString LinkText = QStringLiteral("www.sambrel.example");
// Both Help entries open this page.
inline const QString SupportPage = QStringLiteral("https://www.sambrel.example/support/");

} // namespace MakerSite
