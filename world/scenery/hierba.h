#pragma once
// Hierba: grass tufts grown in 16 m chunks around a followed node. Each chunk is one instanced
// draw of a shared tuft mesh, its tufts drawn from a generator seeded by the chunk's
// coordinates, so a chunk dropped and planted again looks the same. The shader sways the blades
// and flattens them toward the range's edge, where chunks come and go.
// Keep the node at the world origin: the tufts are placed in world coordinates.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/core/noise.h"
#include "engine/core/variant.h"
#include "engine/io/image.h"

namespace tolvane {

class Terreno;

class Hierba : public engine::Node3D {
public:
    static constexpr float TROZO = 16.0f;
    static constexpr float RADIO = 38.0f;
    static constexpr float DENSIDAD = 7.0f;
    static constexpr double REFRESCO = 0.4;
    // A chunk is wanted while its centre lies within this distance of the followed point.
    static constexpr float ALCANCE = RADIO + TROZO * 0.75f;
    static constexpr float CUESTA_MAX = 0.45f;
    static constexpr float PLAYA = 1.25f;
    static constexpr int MATAS = 9;

    using Clave = std::pair<int, int>;

    Hierba() : engine::Node3D("Hierba") {}

    // Reads the map's planting rules and builds the tuft mesh and material; chunks are planted
    // from the next frame on. Touch mode (as the configuration reports it) halves the density.
    void preparar(std::shared_ptr<Terreno> suelo, const engine::Dictionary& mapa,
                  engine::Node3D* jugador);

    // Chunk coordinates -> its instanced mesh, or null where nothing could grow.
    const std::map<Clave, engine::MultiMeshInstance3D*>& trozos() const { return _trozos; }
    float densidad() const { return _densidad; }
    engine::Color color1() const { return _color1; }
    engine::Color color2() const { return _color2; }
    double limite_playa() const { return _playa; }
    double limite_roca() const { return _roca; }
    bool tiene_sendero() const { return !_sendero.is_empty(); }
    const std::shared_ptr<engine::ShaderMaterial>& material() const { return _material; }
    const engine::MeshRef& mata() const { return _mata_malla; }

    // The tuft: 9 one-triangle blades, the height weight in the vertex colour's alpha.
    static engine::MeshRef _mata();
    static const char* const CODIGO;

    // Placement tests (world x, z).
    bool _en_sendero(double x, double z) const;
    double _cuesta(double x, double z) const;
    bool _tapado(double x, double z) const;
    // Plants chunk (i, k): its node, or null when nothing grows there.
    engine::MultiMeshInstance3D* _crear(int i, int k);
    // One refresh of the chunk table around the followed node, now.
    void _refrescar();

protected:
    void _process(double delta) override;

private:
    struct Tapa {
        double ax, az, bx, bz, ancho;
    };

    std::shared_ptr<Terreno> _suelo;
    engine::Weak<engine::Node3D> _jugador;
    engine::Image _sendero;
    double _playa = -std::numeric_limits<double>::infinity();
    double _roca = std::numeric_limits<double>::infinity();
    std::vector<Tapa> _tapas;
    engine::Color _color1{0.27f, 0.36f, 0.17f};
    engine::Color _color2{0.36f, 0.42f, 0.2f};
    float _densidad = DENSIDAD;
    engine::Noise _espesor{7};
    engine::MeshRef _mata_malla;
    std::shared_ptr<engine::ShaderMaterial> _material;
    std::map<Clave, engine::MultiMeshInstance3D*> _trozos;
    double _cuenta = 0.0;
    bool _avisado = false;
};

}  // namespace tolvane
