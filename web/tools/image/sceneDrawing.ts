// What the watermark and the collage draw, as data and one drawing routine, so that the page (the
// preview, scaled down) and the encoder's worker (the saved file, at full size) draw the same thing.
// Nothing here touches the page: the worker imports it too.
import { simplifiedChineseFaces } from '../../shell/fonts';
import type { Size } from './CropBox';
import { type CollageLayout, planCollage } from './ImageCollage/ImageCollage.logic';
import {
  textPlacement,
  tilePoints,
  tileRotation,
  type WatermarkSettings,
  watermarkFillStyle,
  watermarkFont,
} from './ImageWatermark/ImageWatermark.logic';

// Arial for Latin text and a Simplified Chinese face for Chinese text: the Windows one where it exists,
// then the one installed here, before the generic family.
export const WATERMARK_FONT_FAMILIES = `Arial, "Microsoft YaHei", ${simplifiedChineseFaces.sans}, sans-serif`;

/** One picture with a text stamped on it once or as the turned pattern. */
export interface WatermarkScene {
  kind: 'watermark';
  /** The picture's natural size. */
  size: Size;
  settings: WatermarkSettings;
}

/** Pictures of the given natural sizes joined on white. */
export interface CollageScene {
  kind: 'collage';
  sizes: Size[];
  layout: CollageLayout;
  spacing: number;
}

export type Scene = WatermarkScene | CollageScene;

export type DrawingContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** The scene's size in its own pixels: the picture's, or the collage's. */
export function sceneSize(scene: Scene): Size {
  if (scene.kind === 'watermark') return scene.size;
  const { width, height } = planCollage(scene.sizes, scene.layout, scene.spacing);
  return { width, height };
}

function drawWatermark(context: DrawingContext, scene: WatermarkScene, picture: CanvasImageSource): void {
  const { size, settings } = scene;
  // Nothing is filled under the picture.
  context.drawImage(picture, 0, 0, size.width, size.height);
  context.font = watermarkFont(settings.fontSize, WATERMARK_FONT_FAMILIES);
  context.fillStyle = watermarkFillStyle(settings.color, settings.opacity);
  const metrics = { ...size, textWidth: context.measureText(settings.text).width, fontSize: settings.fontSize };
  if (settings.position === 'tile') {
    const { centerX, centerY, radians } = tileRotation(size.width, size.height, settings.rotation);
    context.save();
    context.translate(centerX, centerY);
    context.rotate(radians);
    context.translate(-centerX, -centerY);
    for (const point of tilePoints({ ...metrics, gap: settings.gap })) context.fillText(settings.text, point.x, point.y);
    context.restore();
  } else {
    const point = textPlacement(settings.position, metrics);
    context.fillText(settings.text, point.x, point.y);
  }
}

function drawCollage(context: DrawingContext, scene: CollageScene, pictures: CanvasImageSource[]): void {
  const plan = planCollage(scene.sizes, scene.layout, scene.spacing);
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, plan.width, plan.height);
  pictures.forEach((picture, index) => {
    const { x, y } = plan.positions[index];
    context.drawImage(picture, x, y, scene.sizes[index].width, scene.sizes[index].height);
  });
}

/**
 * Draws `scene` in its own pixels on `context`, at whatever scale the context has been given:
 * `pictures[i]` stands for picture i at its natural size (a smaller copy of it is stretched to that
 * size, so the preview can be drawn from copies the size of the screen).
 */
export function drawScene(context: DrawingContext, scene: Scene, pictures: CanvasImageSource[]): void {
  if (scene.kind === 'watermark') drawWatermark(context, scene, pictures[0]);
  else drawCollage(context, scene, pictures);
}
