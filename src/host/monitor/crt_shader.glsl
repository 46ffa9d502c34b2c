// The CRT model of a 31.5 kHz VGA monitor as one fragment shader (GLSL ES 1.00: OpenGL ES 2,
// WebGL 1). It draws what CrtRenderer draws on the CPU, from the same CrtParameters; the
// reasons and the measurements behind the numbers are in crt_parameters.cpp.
//
// Built twice, as the renderers that run both sides of a branch on a uniform (llvmpipe among
// them) would pay for both levels at every pixel: without a definition the full model, with
// CRT_DOUBLE_SCAN defined the double-scan look.
//
// The full model: at each output pixel, the light of the three nearest source
// columns at this height, each from the three nearest scanlines as a Gaussian spot that widens
// with the light; the columns weighted by the video amplifier's edge response; the glow (a
// small texture, computed by CrtGlow); P22 to sRGB; the shadow mask's tile where it is drawn.
// The double-scan look: the sharp enlargement, every other output row dimmed.
//
// The picture occupies u_output_size pixels of the framebuffer from u_output_origin (its
// lower-left corner, in window coordinates); output row 0 is the picture's top row.

#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

uniform sampler2D u_source;  // the picture, RGB, nearest filtering, row 0 at t = 0
uniform sampler2D u_glow;    // the glow cells, linear light, linear filtering, row 0 at t = 0
uniform vec2 u_source_size;
uniform vec2 u_output_size;
uniform vec2 u_output_origin;
uniform float u_scanlines_per_row;
uniform float u_crt_gamma;
uniform vec2 u_spot_sigma;  // scanlines: for a faint beam, at full drive
uniform float u_edge_sigma;  // source pixels
uniform float u_glow_share;
uniform vec4 u_mask;  // triad pixels, row pixels, row shift pixels, 1 where the mask is drawn
uniform float u_mask_dim;
uniform vec3 u_mask_gain;
uniform mat3 u_phosphor_to_srgb;
uniform vec2 u_double_scan_gain;  // even rows, odd rows

const float kScanlines = 400.0;
const float kLogisticNormalScale = 1.702;
const float kSqrtTwoPi = 2.5066282746;
const float kNeighbourWeightFloor = 1.0 / 1024.0;

// Integer division of whole numbers held in floats, safe where division is approximate.
float WholeQuotient(float a, float b) { return floor((a + 0.5) / b); }

vec3 Fetch(float column, float row) {
    return texture2D(u_source, (vec2(column, row) + 0.5) / u_source_size).rgb;
}

vec3 Linear(vec3 signal) { return pow(max(signal, vec3(1.0e-6)), vec3(u_crt_gamma)); }

// One scanline's light at `distance` scanlines from its centre.
vec3 Spot(float column, float scanline, float distance) {
    if (scanline < 0.0 || scanline >= kScanlines) return vec3(0.0);
    vec3 light = Linear(Fetch(column, WholeQuotient(scanline, u_scanlines_per_row)));
    vec3 sigma = u_spot_sigma.x + (u_spot_sigma.y - u_spot_sigma.x) * sqrt(light);
    return light * exp(-0.5 * distance * distance / (sigma * sigma)) / (sigma * kSqrtTwoPi);
}

// A source column's light at a height `within` (0..1) through scanline `scanline`.
vec3 Beam(float column, float scanline, float within) {
    if (column < 0.0 || column >= u_source_size.x) return vec3(0.0);
    return Spot(column, scanline - 1.0, within + 0.5) + Spot(column, scanline, within - 0.5) +
           Spot(column, scanline + 1.0, within - 1.5);
}

float NormalIntegral(float t) { return 1.0 / (1.0 + exp(-kLogisticNormalScale * t)); }

// How much of source pixel `left` .. `left` + 1 the video signal shows at `at`.
float Edge(float at, float left) {
    return NormalIntegral((at - left) / u_edge_sigma) -
           NormalIntegral((at - left - 1.0) / u_edge_sigma);
}

vec3 SrgbEncode(vec3 linear) {
    vec3 c = clamp(linear, 0.0, 1.0);
    return mix(12.92 * c, 1.055 * pow(max(c, vec3(1.0e-6)), vec3(1.0 / 2.4)) - 0.055,
               step(0.0031308, c));
}

vec3 FullModel(float x, float y) {
    float at_y = (y + 0.5) * kScanlines / u_output_size.y;
    float scanline = floor(at_y);
    float within = at_y - scanline;

    float at_x = (x + 0.5) * u_source_size.x / u_output_size.x;
    float column = min(floor(at_x), u_source_size.x - 1.0);
    float w_left = Edge(at_x, column - 1.0);
    float w_own = Edge(at_x, column);
    float w_right = Edge(at_x, column + 1.0);
    float sum = w_left + w_own + w_right;
    w_left /= sum;
    w_own /= sum;
    w_right /= sum;
    // Away from an edge a column shows its own source pixel alone; the neighbours' weights
    // there are under a quarter of a code, and skipping them halves the work.
    vec3 beam = w_own * Beam(column, scanline, within);
    if (w_left > kNeighbourWeightFloor) beam += w_left * Beam(column - 1.0, scanline, within);
    if (w_right > kNeighbourWeightFloor) beam += w_right * Beam(column + 1.0, scanline, within);

    // The glow at the columns' weighted centre: the same as weighting the three columns' glow.
    float glow_x = (column + 0.5 + w_right - w_left) / u_source_size.x;
    vec3 glow = texture2D(u_glow, vec2(glow_x, (y + 0.5) / u_output_size.y)).rgb;
    vec3 light = u_phosphor_to_srgb * ((1.0 - u_glow_share) * beam + u_glow_share * glow);

    if (u_mask.w > 0.5) {
        float kind = mod(floor(y / u_mask.y), 2.0);
        float triad_x = mod(x + kind * u_mask.z, u_mask.x);
        float phosphor = floor((6.0 * triad_x + 3.0) / (2.0 * u_mask.x));
        vec3 own = vec3(equal(vec3(phosphor), vec3(0.0, 1.0, 2.0)));
        light *= mix(vec3(u_mask_dim), vec3(1.0), own) * u_mask_gain;
    }
    return SrgbEncode(light);
}

// One axis of the sharp enlargement: the two source positions and the second one's weight,
// in 256ths as the CPU's tables hold it.
vec3 SharpTap(float i, float source_size, float output_size) {
    float factor = max(1.0, floor((output_size + 0.5) / source_size));
    float enlarged = source_size * factor;
    float at = (i + 0.5) * enlarged / output_size - 0.5;
    float first = clamp(floor(at), 0.0, enlarged - 1.0);
    float second = min(first + 1.0, enlarged - 1.0);
    float weight = floor(clamp(at - floor(at), 0.0, 1.0) * 256.0 + 0.5) / 256.0;
    return vec3(WholeQuotient(first, factor), WholeQuotient(second, factor), weight);
}

vec3 DoubleScan(float x, float y) {
    vec3 across = SharpTap(x, u_source_size.x, u_output_size.x);
    vec3 down = SharpTap(y, u_source_size.y, u_output_size.y);
    vec3 upper = mix(Fetch(across.x, down.x), Fetch(across.y, down.x), across.z);
    vec3 lower = mix(Fetch(across.x, down.y), Fetch(across.y, down.y), across.z);
    vec3 signal = mix(upper, lower, down.z);
    float gain = mod(y, 2.0) < 0.5 ? u_double_scan_gain.x : u_double_scan_gain.y;
    return SrgbEncode(gain * Linear(signal));
}

void main() {
    vec2 position = floor(gl_FragCoord.xy - u_output_origin);
    float x = position.x;
    float y = u_output_size.y - 1.0 - position.y;
#ifdef CRT_DOUBLE_SCAN
    gl_FragColor = vec4(DoubleScan(x, y), 1.0);
#else
    gl_FragColor = vec4(FullModel(x, y), 1.0);
#endif
}
