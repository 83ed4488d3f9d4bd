#pragma once

#include <QLatin1String>
#include <QString>

// The Mac type and creator codes, names and extensions of the program's document types. FileTypes
// declares the types with them, and every writer of such a document gives it its codes from here.
namespace DocumentCodes {

inline constexpr QLatin1String Creator { "kVr0" };
inline constexpr QLatin1String BookmarksFileType { "KvBm" };
// The bookmarks document type as save dialogs offer it.
inline constexpr QLatin1String BookmarksFileTypeName { "Tarvel Quenby Bookmarks File" };
inline constexpr QLatin1String BookmarksFileExtension { ".kvb" };
inline constexpr QLatin1String DesktopLinkType { "L!nK" };
inline constexpr QLatin1String DesktopLinkTypeName { "Tarvel Quenby Desktop Link" };
inline constexpr QLatin1String DesktopLinkExtension { ".lnkx" };
inline constexpr QLatin1String TextType { "TEXT" };
inline constexpr QLatin1String TextCreator { "R*ch" };
// Any file: the codes that stand for none in particular.
inline constexpr QLatin1String AnyCode { "????" };

// A save dialog's filter for one of the document types: "Name (*.ext)".
inline QString dialogFilter(QLatin1String typeName, QLatin1String extension)
{
    return typeName + QStringLiteral(" (*") + extension + QLatin1Char(')');
}

} // namespace DocumentCodes
