// The setup pages' bridge: the INPUTs of a setup form (action "setup://" in
// a trusted document) show the stored settings and write them back when the
// form is submitted, and the form's buttons run the setup methods that save
// a settings group, apply the network and take the browser back.
#pragma once

#include <cstdint>

class _HTMLDocument;
class _TagFORM;
class _TagINPUT;

// Takes a fresh snapshot of the stored network settings and splits it into
// the octet cells.
void br_initSetup();
// Called once by the browser when it starts; nothing to prepare.
void br_initMainURL();
// Whether the form is a setup form of a trusted document: the only forms
// whose inputs reach the settings.
bool br_isSetupForm(const _TagFORM* form);
// An input of a setup form hands its value to the settings during a
// submission. Its result is not used.
int getSetupInputValue(_TagINPUT* input);
// Runs the setup method that a pressed button of a setup form names in its
// onclick text; input is the pressed _TagINPUT.
void RunSetupMethod(intptr_t input);
// Selects 16:9 ("16x9") or 4:3 ("4x3") when text matches one over n bytes.
void br_setupAspectRatio(const char* text, long n);
// Draws the " SAVING " banner on the document's window.
void br_setupShowSaving(_HTMLDocument* doc);
// Takes the banner away: the document's window is drawn again.
void br_setupEndSaving(_HTMLDocument* doc);
