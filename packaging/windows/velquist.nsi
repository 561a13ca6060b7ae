; SPDX-License-Identifier: MIT
; The Windows installer of velquist, for one user and without administrator
; rights: the program and its licences in $LOCALAPPDATA\Programs\Velquist, a
; Start-menu shortcut that starts it in $LOCALAPPDATA\Velquist (where it
; writes tb.ico and beijing.png), and an uninstaller registered for the user
; that removes what was installed, those two images, and that folder only
; when nothing else is left in it. scripts/windows/make-packages.sh passes
; VERSION, FILES (the folder of velquist.exe, LICENSE.txt, README.txt and
; THIRD-PARTY-LICENSES.txt) and OUTFILE.
; A 64-bit installer, like the program: it runs where the program runs, and
; under Wine without 32-bit support.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquist"
!define WORK_FOLDER "$LOCALAPPDATA\Velquist"

Name "Velquist"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velquist"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Velquist"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Velquist ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "MIT License"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${FILES}\velquist.exe"
  File "${FILES}\LICENSE.txt"
  File "${FILES}\README.txt"
  File "${FILES}\THIRD-PARTY-LICENSES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "${WORK_FOLDER}"
  ; A shortcut's working folder is the output folder when it is made.
  SetOutPath "${WORK_FOLDER}"
  CreateShortcut "$SMPROGRAMS\Velquist.lnk" "$INSTDIR\velquist.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velquist"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Velquist"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velquist.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Velquist.lnk"
  Delete "$INSTDIR\velquist.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\THIRD-PARTY-LICENSES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${WORK_FOLDER}\tb.ico"
  Delete "${WORK_FOLDER}\beijing.png"
  ; Without /r: only when empty.
  RMDir "${WORK_FOLDER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
