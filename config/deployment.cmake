# Deployment values of the Kestu service, compiled into the executable.
# Override any of them at configure time, e.g. -DKESTU_API_HOST=api.staging.kestu.net.
# The structures around them (schemes, ports, order of the policy) are fixed in code.

# HTTP service API (JSON under /v1/); also serves the update endpoint.
set(KESTU_API_HOST "api.kestu.net" CACHE STRING "Service API host")
# Matrix home server.
set(KESTU_MATRIX_HOST "matrix.kestu.net" CACHE STRING "Matrix home server host")
# Real-time media (LiveKit) server, reached over https and wss.
set(KESTU_RTC_HOST "rtc.kestu.net" CACHE STRING "RTC server host")
# GIF media: every subdomain of this domain is allowed ("*." + domain).
set(KESTU_GIF_DOMAIN "giphy.com" CACHE STRING "GIF service domain")
# Device-identification service: two script CDN hosts and its API host.
set(KESTU_DEVICE_ID_CDN_HOST_1 "fpcdn.io" CACHE STRING "Device-identification script CDN host (first)")
set(KESTU_DEVICE_ID_CDN_HOST_2 "fpnpmcdn.net" CACHE STRING "Device-identification script CDN host (second)")
set(KESTU_DEVICE_ID_API_HOST "api.fpjs.io" CACHE STRING "Device-identification API host")
# Privacy-enhanced video embeds (channel TV).
set(KESTU_VIDEO_EMBED_HOST "www.youtube-nocookie.com" CACHE STRING "Video-embed host")
# Public web site; https://HOST/c/... links are accepted as deep links.
set(KESTU_PUBLIC_WEB_HOST "kestu.net" CACHE STRING "Public web host (lower case)")
# Path segment of the update endpoint that names the kind of desktop shell:
# https://API/v1/atualizacoes/SEGMENT/desktop/{{target}}/{{arch}}/{{current_version}}
set(KESTU_UPDATE_SHELL_SEGMENT "webview" CACHE STRING "Update endpoint path segment")
# Base64 of the minisign public-key file that signs releases (public half only;
# the private key never enters this repository).
set(KESTU_UPDATE_PUBKEY "" CACHE STRING "Update public key (base64 minisign public-key file)")
if(KESTU_UPDATE_PUBKEY STREQUAL "")
  file(READ "${CMAKE_CURRENT_LIST_DIR}/update-key.pub.b64" KESTU_UPDATE_PUBKEY)
  string(STRIP "${KESTU_UPDATE_PUBKEY}" KESTU_UPDATE_PUBKEY)
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/deployment.h.in"
               "${CMAKE_BINARY_DIR}/generated/kestu/deployment.h" @ONLY)
add_library(kestu_deployment INTERFACE)
target_include_directories(kestu_deployment INTERFACE "${CMAKE_BINARY_DIR}/generated")
