#pragma once
// Carga: the loading screen, one overlay for the whole run that covers every scene change into
// and between zones. It shows a title, a subtitle, a random tip and a bar; it preloads a zone's
// models on the resource loader's threads while it shows, and holds them until it hides, so the
// world scene that follows finds them in the cache. It stays on top of every other layer and
// keeps running while the tree is paused.
//
// Its operations take effect at once and hand back a completion that the caller may await:
//     co_await Carga::get()->mostrar(nombre, t("Entrando en el mundo…"));  // two frames later
// A `mostrar` while a hide waits for its minimum time or fades cancels the hide: the screen stays
// up as if shown anew (bar at 0, shown-since now), and that hide's completion resolves.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/service.h"
#include "engine/core/math.h"
#include "engine/gui/overlay.h"
#include "engine/io/resource.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/completion.h"

namespace engine {
class Label;
class ProgressBar;
class Tween;
}  // namespace engine

namespace tolvane {

class Carga : public engine::Overlay, public Service<Carga> {
public:
    static constexpr int CAPA = 125;
    static constexpr double MINIMO_VISIBLE = 0.5;  // seconds shown before a hide may fade
    static constexpr double FUNDIDO = 0.35;
    static constexpr double TECHO_PRECARGA = 0.7;
    static constexpr float ALTO_BANDA = 190.0f;
    static constexpr float LINEA_BANDA = 3.0f;
    static constexpr engine::Vector2 TAMANO_BARRA{620.0f, 18.0f};
    static constexpr engine::Color FONDO{0.02f, 0.018f, 0.015f};
    static constexpr engine::Color BANDA{0.12f, 0.08f, 0.05f, 0.82f};
    static constexpr const char* FONDO_IMAGEN = "res://fondos/bosque.jpg";
    static constexpr const char* CARPETA_MODELOS = "res://props/";
    // Every creature model and animation library of the build, whatever the zone.
    static constexpr std::array<const char*, 2> CARPETAS = {"res://criaturas/",
                                                            "res://animaciones/"};
    static constexpr auto CONSEJOS = std::to_array<const char*>({
        "Mantén pulsado el botón de ataque para seguir golpeando sin hacer clic cada vez.",
        "Quien reparte misiones te espera en la plaza de la ciudad.",
        "Fuera de combate la vida vuelve sola; en plena pelea, bebe una poción.",
        "Arrastra las habilidades del libro a la barra para tenerlas a mano.",
        "En grupo se gana más experiencia: busca compañía antes de salir de caza.",
        "El JcJ se activa en la ciudad; fuera de ella, otros jugadores pueden atacarte.",
        "Un objeto raro que sueltan tus enemigos es solo tuyo durante 30 segundos.",
        "En las mazmorras, un clérigo cura a todo el grupo a la vez.",
    });

    // How the preload reaches files and the resource loader; tests give their own.
    class Fuente {
    public:
        using Recurso = std::shared_ptr<engine::Resource>;
        using Estado = engine::ResourceLoader::ThreadLoadStatus;
        virtual ~Fuente() = default;
        // The model keys ("m") of the props of the zone's map file; none without a map.
        virtual std::vector<std::string> modelos_de_zona(const std::string& zona);
        virtual std::vector<std::string> listar(const std::string& carpeta);
        virtual bool existe(const std::string& ruta);
        virtual bool en_cache(const std::string& ruta);
        virtual Recurso cargar(const std::string& ruta);
        virtual bool pedir(const std::string& ruta);
        virtual Estado estado(const std::string& ruta, float* progreso);
        virtual Recurso tomar(const std::string& ruta);
    };

    Carga();
    ~Carga() override;

    void fijar_fuente(std::unique_ptr<Fuente> fuente);

    // sub empty: the translated "Cargando…". Completes two frames later.
    engine::Completion<> mostrar(const std::string& titulo, const std::string& sub = "");
    // Ignored while hidden (completes at once); the bar never goes back. One frame later.
    engine::Completion<> progreso(double f, const std::string& texto = "");
    // Completes when every load has ended.
    engine::Completion<> precargar(const std::string& zona, double hasta = TECHO_PRECARGA);
    bool visible_ya() const { return is_shown(); }
    // Completes once hidden (at once while hidden).
    engine::Completion<> ocultar();

    // The paths a preload of the zone asks for, in order, each once.
    std::vector<std::string> rutas_de(const std::string& zona);
    // "Cargando la zona… 4 / 10"
    static std::string texto_cuenta(int hechos, int total);
    // "45 %"
    static std::string texto_porcentaje(double valor);

    engine::Label* titulo() const { return _titulo; }
    engine::Label* sub() const { return _sub; }
    engine::Label* consejo() const { return _consejo; }
    engine::ProgressBar* barra() const { return _barra; }
    engine::Label* pct() const { return _pct; }
    double valor() const;
    uint64_t desde() const { return _desde; }
    size_t retenidos() const { return _retenidos.size(); }
    bool ocultando() const { return _ocultando.is_running(); }

private:
    void _construir();
    void _poner_valor(double v);
    void _soltar();
    void _cancelar_ocultar();
    engine::Flow _tras_frames(int frames, engine::Completion<> hecho);
    engine::Flow _precargar(std::string zona, double hasta, engine::Completion<> hecho);
    engine::Flow _ocultar(engine::Completion<> hecho);

    std::unique_ptr<Fuente> _fuente;
    engine::Label* _titulo = nullptr;
    engine::Label* _sub = nullptr;
    engine::Label* _consejo = nullptr;
    engine::ProgressBar* _barra = nullptr;
    engine::Label* _pct = nullptr;
    uint64_t _desde = 0;
    std::vector<std::shared_ptr<engine::Resource>> _retenidos;
    engine::FlowHandle _ocultando;
    std::shared_ptr<engine::Completion<>> _fin_ocultar;  // of the hide under way
    std::shared_ptr<engine::Tween> _fundido;
    uint64_t _precarga = 0;  // bumped by each preload, so an older one stops
};

}  // namespace tolvane
