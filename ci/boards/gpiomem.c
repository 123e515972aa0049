// SPDX-License-Identifier: MIT OR GPL-2.0
/*
 * /dev/gpiomem for Debian's kernels on an emulated Raspberry Pi, as the
 * kernel of Raspberry Pi OS gives it to wiringPi: the page of GPIO
 * registers, mapped by whoever may open the node (group gpio), without
 * /dev/mem. Whatever offset is asked for, the GPIO page is what is mapped.
 * It binds to the device-tree node that ci/boards/run adds, compatible
 * "brcm,bcm2835-gpiomem", whose reg is the GPIO block's.
 */
#include <linux/fs.h>
#include <linux/miscdevice.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/mod_devicetable.h>
#include <linux/platform_device.h>

static phys_addr_t gpio_page;

static int gpiomem_mmap(struct file *file, struct vm_area_struct *vma)
{
	if (vma->vm_end - vma->vm_start > PAGE_SIZE)
		return -EINVAL;
	vma->vm_page_prot = pgprot_noncached(vma->vm_page_prot);
	return remap_pfn_range(vma, vma->vm_start, gpio_page >> PAGE_SHIFT, PAGE_SIZE, vma->vm_page_prot);
}

static const struct file_operations gpiomem_fops = {
	.owner = THIS_MODULE,
	.mmap = gpiomem_mmap,
};

static struct miscdevice gpiomem_device = {
	.minor = MISC_DYNAMIC_MINOR,
	.name = "gpiomem",
	.fops = &gpiomem_fops,
	.mode = 0660,
};

static int gpiomem_probe(struct platform_device *pdev)
{
	struct resource *registers = platform_get_resource(pdev, IORESOURCE_MEM, 0);

	if (!registers)
		return -EINVAL;
	gpio_page = registers->start & PAGE_MASK;
	dev_info(&pdev->dev, "GPIO registers at %pa\n", &gpio_page);
	return misc_register(&gpiomem_device);
}

static const struct of_device_id gpiomem_match[] = {
	{ .compatible = "brcm,bcm2835-gpiomem" },
	{}
};
MODULE_DEVICE_TABLE(of, gpiomem_match);

static struct platform_driver gpiomem_driver = {
	.probe = gpiomem_probe,
	.driver = {
		.name = "gpiomem",
		.of_match_table = gpiomem_match,
	},
};

/* Never unloaded: the test machine ends with it loaded. */
static int __init gpiomem_init(void)
{
	return platform_driver_register(&gpiomem_driver);
}
module_init(gpiomem_init);

MODULE_DESCRIPTION("/dev/gpiomem: the Raspberry Pi's GPIO registers for group gpio");
MODULE_LICENSE("Dual MIT/GPL");
