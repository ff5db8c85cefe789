# Debian packages through CPack: `cpack` in a release build folder makes hoopwire_*.deb (the game)
# and hoopwire-relay_*.deb (the relay with its service).
set(PKG ${CMAKE_SOURCE_DIR}/packaging)

# --- the game: programs, data, desktop entries (the menu's, and the hoopwire:// link handler), icon
install(TARGETS hoopwire RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(TARGETS hoopwire_window_module hoopwire_http_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/hoopwire COMPONENT game)
install(FILES scripts/demo-match.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/hoopwire COMPONENT game)
install(FILES ${PKG}/hoopwire.desktop ${PKG}/hoopwire-join.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${PKG}/hoopwire.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)

# --- the relay: program, man page, systemd unit, default options
install(TARGETS hoopwire-relay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT relay)
install(FILES ${PKG}/hoopwire-relay.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT relay)
install(FILES ${PKG}/hoopwire-relay.service DESTINATION lib/systemd/system COMPONENT relay)
install(FILES ${PKG}/hoopwire-relay.default DESTINATION /etc/default RENAME hoopwire-relay COMPONENT relay)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hoopwire)
set(CPACK_PACKAGE_VENDOR "Hoopwire")
set(CPACK_PACKAGE_CONTACT "Hoopwire team <team@hoopwire.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL game relay)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME hoopwire)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION "Online arcade basketball\nTwo teams of up to three play on one court; alone against bots or online\nthrough a Hoopwire relay. Opens hoopwire:// invite links.")
set(CPACK_DEBIAN_RELAY_PACKAGE_NAME hoopwire-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_SECTION net)
set(CPACK_COMPONENT_RELAY_DESCRIPTION "Session relay for Hoopwire\nRooms by code, public matchmaking and forwarding of Hoopwire matches, alone\nor as one of a fleet sharing a Redis session directory. Runs as a systemd\nservice under its own user.")
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_EXTRA ${PKG}/relay/conffiles)
include(CPack)
