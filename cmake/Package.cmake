# SPDX-License-Identifier: Apache-2.0
# The Debian package (cpack -G DEB, or ./dev package): both programs and what packaging/
# installs, its dependencies worked out from the binaries by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME tidewright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tidewright developers")
set(CPACK_PACKAGE_CONTACT "Tidewright developers <developers@tidewright.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file manager that keeps the links of web sites valid")
set(CPACK_PACKAGE_DESCRIPTION
    "Tidewright reads a web site kept as files on disk as a web of pages and keeps\n\
its links valid while files and folders are moved, copied, renamed or deleted:\n\
every page that refers to what moved is rewritten, and every command can be\n\
undone. It finds broken links and orphan files, repairs them, and writes\n\
reports. The command-line program checks sites in scripts and CI (SARIF, JUnit\n\
and GitHub output).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening pages and folders with the desktop's programs goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
