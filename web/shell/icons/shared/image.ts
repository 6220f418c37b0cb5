import { createIcon } from '../createIcon';
import node from 'lucide-node:image';

/**
 * The "image" icon, in a module of its own so that only the tools that draw it load it. Named ImageIcon
 * so that it does not hide the global Image constructor in the image tools.
 */
export const ImageIcon = createIcon('image', node);
