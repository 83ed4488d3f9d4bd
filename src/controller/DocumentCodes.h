#pragma once

#include <QLatin1String>

// The Mac type and creator codes of the program's document types. FileTypes declares the types with
// them, and every writer of such a document gives it its codes from here.
namespace DocumentCodes {

inline constexpr QLatin1String Creator { "kVr0" };
inline constexpr QLatin1String BookmarksFileType { "KvBm" };
// The bookmarks document type as save dialogs offer it.
inline constexpr QLatin1String BookmarksFileTypeName { "Tarvel Quenby Bookmarks File" };
inline constexpr QLatin1String BookmarksFileExtension { ".kvb" };
inline constexpr QLatin1String DesktopLinkType { "L!nK" };
inline constexpr QLatin1String TextType { "TEXT" };
inline constexpr QLatin1String TextCreator { "R*ch" };
// Any file: the codes that stand for none in particular.
inline constexpr QLatin1String AnyCode { "????" };

} // namespace DocumentCodes
