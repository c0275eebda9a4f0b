#pragma once
// CuerpoTablas: the constant tables of bodies, mapping class keys, skill keys, weapon visuals and
// creature model keys to model files, clips and proportions. `Cuerpo` inherits them, so other
// code reads them as `Cuerpo::CLIP_HABILIDAD` and so on. Every lookup takes a fallback: a key
// missing from a table is normal (most skills animate nothing special) and never warns.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tolvane {

namespace cuerpo_datos {

using Par = std::pair<std::string_view, std::string_view>;

// Skill keys of each humanoid clip, in the clip order of CuerpoTablas::CLIP_HABILIDAD.
inline constexpr auto GOLPE_HORIZONTAL = std::to_array<std::string_view>({
    "torbellino",         "tajo_sangrante", "zarpazo_cono",   "giro_cristal",   "tajo_carmesi",
    "zarpas_espectrales", "tajo_oxido",     "tajo_herrumbre", "siega",          "chasquido",
    "coletazo",           "tajo_cuchillas", "puno_vacio",     "coletazo_vacio", "tajo_demonio",
    "hoja_del_vacio",     "garras_ceniza",  "tajo_heraldo",   "tajo_escarcha",  "tajo_glaciar",
    "tajo_amatista",
});
inline constexpr auto GOLPE_ABAJO = std::to_array<std::string_view>({
    "golpe_escudo",     "hendidura",       "tierra_quebrada", "pisoton",          "raices",
    "grietas",          "remolino",        "sellos_runicos",  "onda_herrumbre",   "temblor_ogro",
    "huesos_alzados",   "marea_creciente", "golpe_corrupto",  "onda_choque",      "onda_vacio",
    "golpe_subgeneral", "onda_subgeneral", "pulso_heraldo",   "raices_ardientes", "pisoton_ceniza",
    "grietas_lava",     "pisoton_yeti",    "onda_glaciar",    "tumba_hielo",      "descarga_cobre",
});
inline constexpr auto SALTO_ATAQUE = std::to_array<std::string_view>({
    "embate",
    "salto",
    "dentellada_salto",
    "salto_carrona",
    "salto_marea",
    "ancla",
    "salto_cuchillas",
    "emboscada",
    "salto_draco_vacio",
    "salto_heraldo",
    "salto_glaciar",
    "salto_amatista",
});
inline constexpr auto GRITO = std::to_array<std::string_view>({
    "grito_guerra",     "furia",
    "ojo_halcon",       "provocar",
    "muro_escudos",     "rugido_desafiante",
    "ultimo_bastion",   "instinto_manada",
    "carga_cristal",    "lluvia_cristal",
    "carga_carmesi",    "acecho",
    "vomito",           "embestida_chispas",
    "picado_gargola",   "embestida_marea",
    "picadura_toxica",  "bilis",
    "carga_astas",      "carga_lanza",
    "muro_escudo",      "pantano_corrupto",
    "embestida_raptor", "carga_subgeneral",
    "embestida_lava",   "carga_heraldo",
    "carga_minas",
});
inline constexpr auto MAGIA_AREA = std::to_array<std::string_view>({
    "nova_escarcha",
    "consagracion",
    "santuario",
    "prision_hielo",
    "geiseres",
    "espiral_prismas",
    "espiral_flores",
    "espiral_vacio",
    "espiral_amatista",
});
inline constexpr auto MAGIA_LANZAR = std::to_array<std::string_view>({
    "meteoro",         "luz_sagrada",
    "juicio_final",    "mar_llamas",
    "cometa",          "roca",
    "abanico_sombras", "enredadera",
    "runa_explosiva",  "aceite_ardiente",
    "arpon",           "telarana",
    "espinas_cristal", "orbe_vacio",
    "abanico_dagas",   "saetas_espectro",
    "bola_ceniza",     "charco_magma",
    "roca_yeti",       "esquirlas_cuarzo",
    "abanico_cuarzo",
});
inline constexpr auto MAGIA_ATAQUE2 = std::to_array<std::string_view>({
    "rayo",
    "juicio",
    "lanza_luz",
    "cadena_rayos",
    "rayo_vacio",
    "rayo_abismo",
    "laser_titan",
});
inline constexpr auto MAGIA_AREA2 = std::to_array<std::string_view>({
    "tormenta",
    "luz_purificadora",
    "singularidad",
    "pulso_vacio",
    "lluvia_almas",
    "pulso_selva",
    "descarga",
    "espiral_runas",
    "rafaga_viento",
    "rejilla_datos",
    "brasas",
    "lluvia_amatista",
});
inline constexpr auto MAGIA_BLOQUEO = std::to_array<std::string_view>({
    "escudo_arcano",
    "escudo_fe",
    "barrera_arcana",
    "parpadeo",
});
inline constexpr auto MAGIA_INVOCAR = std::to_array<std::string_view>({
    "bendicion",
    "plegaria",
    "sanacion",
    "himno_batalla",
    "gracia_divina",
    "sobrecarga",
    "orbes_vacio",
    "circulos_malditos",
    "invocar_muertos",
    "flores_mana",
    "invocar_hadas",
    "espuma_corrosiva",
    "fango",
    "esporas",
});
inline constexpr auto COMBO_ESPADA = std::to_array<std::string_view>({
    "ejecucion",
    "fragmentos",
    "lanzazo",
    "tajo_heraldo_vacio",
    "lanzazo_glaciar",
});
inline constexpr auto MAGIA_ATAQUE = std::to_array<std::string_view>({
    "marca_arcana",
    "saeta_sombria",
    "chispa_mana",
    "burbujas",
    "destello_hada",
    "pulso_datos",
    "llamarada",
    "dardo_amatista",
    "saeta_cuarzo",
});
inline constexpr auto RUGIDO = std::to_array<std::string_view>({
    "fase",
    "lluvia_rocas",
    "embestida",
    "circulo_runas",
    "lluvia_runas",
    "prision_runica",
    "invocar_espectros",
    "alarido",
    "tormenta_chatarra",
    "lamento",
    "lluvia_vacio",
    "invocar_ecos",
    "llamar_espectros",
    "aliento_vacio",
    "lluvia_heraldo",
    "aullido_escarcha",
    "lluvia_hielo",
    "lluvia_glaciar",
    "invocar_leopardos",
    "prision_amatista",
    "invocar_cuarzo",
});
inline constexpr auto CONJURO = std::to_array<std::string_view>({
    "bola_chaman",
    "raices_druida",
});

// Per-skill clips of the own-library creatures that have them.
inline constexpr auto CLIPS_TEJEDORA = std::to_array<Par>({
    {"tajo_guadanas", "tajo_doble"},
    {"aguijonazo", "aguijon"},
    {"salto_acecho", "salto"},
    {"abanico_espinas", "lanzar"},
    {"nido_abismo", "rugido"},
    {"fase", "rugido"},
});
inline constexpr auto CLIPS_MECHA = std::to_array<Par>({
    {"canonazo_pesado", "disparo"},
    {"rafaga", "disparo"},
    {"pisoton", "disparo"},
    {"lluvia_obuses", "disparo"},
    {"fase", "disparo"},
});
inline constexpr auto CLIPS_DRAGON_MARINO = std::to_array<Par>({
    {"chorro_giratorio", "aliento"},
    {"maremoto", "aletazo"},
    {"geiseres", "rugido"},
    {"remolino", "rugido"},
    {"fase", "rugido"},
});
inline constexpr auto CLIPS_AVISPA = std::to_array<Par>({
    {"aguijonazo", "aguijon"},
    {"picado", "aguijon"},
    {"enjambre", "aguijon"},
    {"fase", "aguijon"},
});

// Base clip -> set clip of each weapon clip set.
inline constexpr auto SET_ESPADA = std::to_array<Par>({
    {"reposo", "espada_reposo"},
    {"andar", "espada_andar"},
    {"correr", "espada_correr"},
    {"tajo", "espada_tajo"},
    {"golpe_horizontal", "espada_tajo2"},
    {"golpe_abajo", "espada_golpe"},
    {"salto_ataque", "espada_salto"},
    {"grito", "espada_grito"},
    {"morir", "espada_morir"},
});
inline constexpr auto SET_ARCO = std::to_array<Par>({
    {"reposo", "arco_reposo"},
    {"disparo", "arco_ataque"},
    {"grito", "arco_tensar"},
    {"morir", "arco_morir"},
});
inline constexpr auto SET_RIFLE = std::to_array<Par>({
    {"disparo", "rifle_ataque"},
    {"grito", "rifle_ataque"},
    {"morir", "rifle_morir"},
});
inline constexpr auto SET_ORBE = std::to_array<Par>({
    {"reposo", "magia_reposo"},
    {"conjuro", "magia_ataque"},
    {"morir", "magia_morir"},
});
inline constexpr auto SET_MAGIA = std::to_array<Par>({
    {"reposo", "magia_reposo"},
    {"andar", "magia_andar"},
    {"correr", "magia_correr"},
    {"conjuro", "magia_ataque"},
    {"morir", "magia_morir"},
});

// A creature row; the defaults are the row of a model key without one.
struct Boca {
    std::string_view hueso;  // empty: no mouth point
    double x = 0.0, y = 0.0, z = 0.0;
};
struct Criatura {
    std::string_view clave;
    double alto = 1.4;   // metres the model is fitted to, times the spawn scale
    double flota = 0.3;  // metres above the origin, not scaled
    std::string_view ataque = "golpe";
    std::string_view muerte = {};  // empty: the humanoid death rule
    std::string_view reposo = "reposo";
    bool propia = false;  // own animation library, named after the key
    double zancada_andar = 1.0, zancada_correr = 1.0;
    double mezcla_marcha = 0.2;  // above 0.3 the run clip is a flight
    std::span<const Par> clips = {};
    bool gira = false;
    bool estatico = false;
    Boca boca = {};
    std::string_view arma = {};
    bool sin_brazos = false;
};

}  // namespace cuerpo_datos

class CuerpoTablas {
public:
    using Par = cuerpo_datos::Par;

    // --- player models ---------------------------------------------------------------------------
    static constexpr auto ARCHIVO_CLASE = std::to_array<Par>({
        {"guardian", "guerrero"},
        {"tirador", "tirador"},
        {"arcanista", "arcanista"},
        {"clerigo", "clerigo"},
    });
    static constexpr std::string_view ARCHIVO_DEFECTO = "guerrero";
    static constexpr std::string_view CARPETA_JUGADORES = "res://personajes/";
    // Models that wear their own cape: the equipment's cape piece is hidden on them.
    static constexpr auto CAPA_PROPIA = std::to_array<std::string_view>({
        "arcanista_h",
        "arcanista_m",
        "clerigo_h",
        "clerigo_m",
    });

    // --- attack and skill clips ------------------------------------------------------------------
    static constexpr auto ATAQUE_CLASE = std::to_array<Par>({
        {"guardian", "tajo"},
        {"tirador", "disparo"},
        {"arcanista", "conjuro"},
        {"clerigo", "conjuro"},
    });
    static constexpr std::string_view ATAQUE_DEFECTO = "tajo";
    static constexpr std::string_view ATAQUE_NO_HUMANOIDE = "lanzar";

    struct GrupoClip {
        std::string_view clip;
        std::span<const std::string_view> habilidades;
    };
    // Skill key -> humanoid clip, grouped by clip. Only humanoid bodies read it.
    static constexpr auto CLIP_HABILIDAD = std::to_array<GrupoClip>({
        {"golpe_horizontal", cuerpo_datos::GOLPE_HORIZONTAL},
        {"golpe_abajo", cuerpo_datos::GOLPE_ABAJO},
        {"salto_ataque", cuerpo_datos::SALTO_ATAQUE},
        {"grito", cuerpo_datos::GRITO},
        {"magia_area", cuerpo_datos::MAGIA_AREA},
        {"magia_lanzar", cuerpo_datos::MAGIA_LANZAR},
        {"magia_ataque2", cuerpo_datos::MAGIA_ATAQUE2},
        {"magia_area2", cuerpo_datos::MAGIA_AREA2},
        {"magia_bloqueo", cuerpo_datos::MAGIA_BLOQUEO},
        {"magia_invocar", cuerpo_datos::MAGIA_INVOCAR},
        {"combo_espada", cuerpo_datos::COMBO_ESPADA},
        {"magia_ataque", cuerpo_datos::MAGIA_ATAQUE},
        {"rugido", cuerpo_datos::RUGIDO},
        {"conjuro", cuerpo_datos::CONJURO},
    });

    // --- weapon clip sets ------------------------------------------------------------------------
    static constexpr auto JUEGO_ARMA = std::to_array<Par>({
        {"espada", "espada"},
        {"hacha", "espada"},
        {"arco", "arco"},
        {"rifle", "rifle"},
        {"baston", "magia"},
        {"orbe", "orbe"},
        {"cetro", "magia"},
    });
    // The set of a class whose weapon has no row above, or that holds none.
    static constexpr auto JUEGO_CLASE = std::to_array<Par>({
        {"arcanista", "magia"},
        {"clerigo", "magia"},
    });
    struct Juego {
        std::string_view nombre;
        std::span<const Par> clips;  // base clip -> set clip
    };
    static constexpr auto EN_JUEGO = std::to_array<Juego>({
        {"espada", cuerpo_datos::SET_ESPADA},
        {"arco", cuerpo_datos::SET_ARCO},
        {"rifle", cuerpo_datos::SET_RIFLE},
        {"orbe", cuerpo_datos::SET_ORBE},
        {"magia", cuerpo_datos::SET_MAGIA},
    });
    // Clips during which the held weapon hangs loose; every other clip grips it.
    static constexpr auto SUELTO_EN = std::to_array<std::string_view>({
        "reposo",
        "andar",
        "correr",
        "arco_reposo",
    });

    // --- looping, death and jump clips -----------------------------------------------------------
    static constexpr auto BUCLE = std::to_array<std::string_view>({
        "reposo",
        "reposo_espada",
        "andar",
        "andar_2",
        "correr",
        "volar",
        "hablar",
        "mirar",
        "consola",
        "espada_reposo",
        "espada_andar",
        "espada_correr",
        "arco_reposo",
        "magia_reposo",
        "magia_andar",
        "magia_correr",
    });
    // Drawn with equal chance when a humanoid's death clip comes to plain "morir".
    static constexpr auto MUERTES =
        std::to_array<std::string_view>({"morir", "morir_2", "morir_3"});

    struct Salto {
        std::string_view estilo;
        std::string_view clip;  // taken by this name: clip sets do not rename it
        double desde, hasta;    // fractions of the clip's length
        double parte;           // share of the flight the segment is stretched over
    };
    static constexpr auto CLIP_SALTO = std::to_array<Salto>({
        {"impacto", "salto_ataque", 0.08, 0.45, 1.0},
        {"brinco", "brinco", 0.22, 0.5, 0.5},
    });

    // --- gait speeds of bodies neither humanoid nor own-library ----------------------------------
    static constexpr double ZANCADA_ANDAR = 1.68;  // m/s of a plain "andar" at play rate 1
    static constexpr double ZANCADA_CORRER_DEFECTO = 3.9;
    // Model key -> ground speed of its "correr" at play rate 1. No model has needed a row yet.
    static constexpr std::array<std::pair<std::string_view, double>, 0> ZANCADA_CORRER{};

    // --- creatures -------------------------------------------------------------------------------
    using Boca = cuerpo_datos::Boca;
    using Criatura = cuerpo_datos::Criatura;
    static constexpr std::string_view CARPETA_ANIMACIONES = "res://animaciones/";
    static constexpr std::string_view BIBLIOTECA_HUMANOIDE = "res://animaciones/humanoide.res";
    static constexpr Criatura CRIATURA_DEFECTO = {};
    static const std::span<const Criatura> CRIATURA;

    // --- lookups ---------------------------------------------------------------------------------
    static std::string_view archivo_clase(std::string_view clase);
    // "<stem>_m" when genero is 1, "<stem>_h" for any other value.
    static std::string modelo_jugador(std::string_view clase, int64_t genero);
    static std::string archivo_modelo_jugador(std::string_view modelo);  // the .glb path
    static bool capa_propia(std::string_view modelo);
    static std::string_view ataque_clase(std::string_view clase);
    static std::string_view clip_habilidad(std::string_view habilidad, std::string_view defecto);
    static std::string_view juego_arma(std::string_view visual, std::string_view defecto = {});
    static std::string_view juego_clase(std::string_view clase, std::string_view defecto = {});
    // The set of a player: its weapon's set, else its class's; empty for none.
    static std::string_view juego_de(std::string_view visual, std::string_view clase);
    // The set's name for a base clip; the base clip itself without a row or a set.
    static std::string_view en_juego(std::string_view juego, std::string_view clip);
    static bool suelto_en(std::string_view clip);
    static bool bucle(std::string_view clip);
    static const Salto* clip_salto(std::string_view estilo);  // nullptr: no jump clip
    static double zancada_correr(std::string_view modelo, double defecto = ZANCADA_CORRER_DEFECTO);
    // The creature's row, or CRIATURA_DEFECTO for a key without one.
    static const Criatura& criatura(std::string_view modelo);
    // The own library's path; empty when the creature has none.
    static std::string biblioteca(const Criatura& c);
    // The creature's own clip for a skill; `defecto` without a row in its `clips`.
    static std::string_view clip_criatura(const Criatura& c, std::string_view habilidad,
                                          std::string_view defecto);
};

}  // namespace tolvane
