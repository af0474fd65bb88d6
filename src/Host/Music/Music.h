// Music: one MP3 file at a time, decoded and streamed into an OpenAL source of
// its own by a small thread, so it plays on while the game thread blocks in a
// dialog or sleeps. Every call is made from the game thread.
//
// The back end is chosen when the layer starts: the streaming one when an
// OpenAL context is current, else a null one that opens nothing and never plays.
#pragma once

// Starts the layer on the current OpenAL context (withDevice) or on the null
// back end. Stops and replaces a layer already started.
void Music_Start(bool withDevice);
// Stops the music, joins the thread and frees the source; safe to call again.
void Music_Shutdown();
// Opens a file for playing, closing the one open before. False with the reason
// in Music_LastError when the file cannot be opened or decoded.
bool Music_Open(const char* path);
// Plays the open file from where it stands, from the start again at its end
// when looping. False when no file is open.
bool Music_Play(bool loop);
// Stops and rewinds the open file.
void Music_Stop();
// The music's own volume (0 and up). The listener gain scales the music too, so
// the back end sends volume / listener gain; a listener gain of 0 sends 0.
void Music_SetVolume(float volume);
// The open file is being played (a stream at its end without looping is not).
bool Music_IsPlaying();
const char* Music_LastError(); // the reason of the last failure; "" before any
