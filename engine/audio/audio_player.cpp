/*
 * Forwards a node's settings to one AudioServer voice, held from construction to destruction.
 * Volume, pitch and bus are kept here as well as sent, because play() hands them over again with a
 * fresh playback. If no voice was free the index is -1, which the server's voice calls ignore, so
 * the player simply stays silent.
 */
#include "engine/audio/audio_player.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"

namespace engine {

AudioPlayer::AudioPlayer() : AudioPlayer("AudioPlayer") {}

AudioPlayer::AudioPlayer(std::string name) : Node(std::move(name)) {
    _voice = AudioServer::get().allocate_voice();
}

AudioPlayer::~AudioPlayer() {
    AudioServer::get().free_voice(_voice);
}

void AudioPlayer::set_volume_db(double db) {
    _volume_db = std::isnan(db) ? 0.0 : db;
    AudioServer::get().set_voice_volume_db(_voice, _volume_db);
}

void AudioPlayer::set_pitch_scale(double scale) {
    _pitch =
        std::isnan(scale) ? 1.0 : std::clamp(scale, AudioServer::MIN_PITCH, AudioServer::MAX_PITCH);
    AudioServer::get().set_voice_pitch(_voice, _pitch);
}

void AudioPlayer::set_bus(const std::string& bus) {
    _bus = bus;
    AudioServer::get().set_voice_bus(_voice, _bus);
}

void AudioPlayer::play() {
    if (!_stream) return;
    std::unique_ptr<AudioPlayback> p = _stream->instantiate();
    // Returning here leaves the old sound running, since only play_voice() replaces it.
    if (!p) return;
    AudioServer::get().play_voice(_voice, std::move(p), _volume_db, _pitch, _bus);
}

void AudioPlayer::stop() {
    AudioServer::get().stop_voice(_voice);
}

bool AudioPlayer::is_playing() const {
    return AudioServer::get().is_voice_playing(_voice);
}

}  // namespace engine
