# One INTERFACE target carries the language level, the warnings and the Qt strictness
# switches; every target of the project links it.
add_library(project_options INTERFACE)
add_library(Marrowfield::options ALIAS project_options)
target_compile_features(project_options INTERFACE cxx_std_20)
# One include root: every include line names the folder its file lives in
# ("common/QueryHelpers.h", "codes/gui/TfrmCodeTree.h").
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR})
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(project_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
if(MARROWFIELD_WERROR)
    target_compile_options(project_options INTERFACE -Werror)
endif()
target_compile_definitions(project_options INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060000
    QT_STRICT_ITERATORS)
