import { createIcon } from '../createIcon';
import node from 'lucide-node:upload';

/** The "upload" icon, in a module of its own so that only the tools that draw it load it. */
export const Upload = createIcon('upload', node);
